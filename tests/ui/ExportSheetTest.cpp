// The Export submenu and Add Consensus through the document window.
#include "ui/ExportSheet.h"
#include "app/DocumentController.h"
#include "document/DocumentExport.h"
#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/OutputJobWait.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Drives the export items of a document window with the file panel replaced by a hook, so no
// dialog has to be answered by hand. A test opens an alignment, sets the answers the panel and the
// alerts are to give, then triggers a menu item found by its tag. The hook notes the suggested
// file name and the gap box flag and hands back the prepared choice. What the export did is then
// judged from those notes, the alerts and the bytes on disk. Answers must be set before the
// trigger, because the hook reads them while the export runs.
class ExportSheet : public alxtest::WindowFixture {
protected:
    void SetUp() override {
        alxtest::WindowFixture::SetUp();
        // The hook holds this fixture's pointer, so TearDown has to clear it before the fixture
        // goes. An empty path stands for Cancel in the panel, which is also the state a test
        // starts in.
        setExportPanelHook([this](QWidget*, const QString& suggested, bool gapBox) -> std::optional<ExportChoice> {
            suggestions << QFileInfo(suggested).fileName();
            gapBoxes << gapBox;
            if (choice.path.isEmpty()) return std::nullopt;
            return choice;
        });
    }
    void TearDown() override {
        setExportPanelHook({});
        alxtest::WindowFixture::TearDown();
    }
    // Items are matched by the integer in their data. An item without data converts to 0, so 0
    // can't serve as a tag. An unknown tag gives null, and the tests trigger the result directly.
    static QAction* exportItem(MyDocumentWindow* w, int tag) {
        QMenu* menu = w->action(QStringLiteral("saveOtherFormat:"))->menu();
        for (QAction* a : menu->actions())
            if (a->data().toInt() == tag) return a;
        return nullptr;
    }
    // A missing file and an empty one both give an empty array, so tests that expect no file ask
    // for its existence instead.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList suggestions;
    QList<bool> gapBoxes;
    ExportChoice choice;
};

} // namespace

TEST_F(ExportSheet, FASTAWithTheSpacePromptAndTheGapBox) {
    MyDocumentWindow* w = open(">clone one\nAC-GT\n>clone two\nAC-GA\n");
    ASSERT_TRUE(w);
    w->validateMenuItems();
    EXPECT_TRUE(w->action(QStringLiteral("saveOtherFormat:"))->isEnabled());
    // The path has no suffix and the result is read from out.txt, so the export adds it. The true
    // flag drops gaps: AC-GT is written as ACGT.
    choice = {dir.filePath(QStringLiteral("out")), true};
    press = QStringList{Messages::text(QStringLiteral("chage space"))};
    alerts.clear();
    exportItem(w, 7)->trigger();
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("f1-FASTA.txt")});
    EXPECT_EQ(gapBoxes, QList<bool>{true});
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("FASTA has space"))});
    EXPECT_EQ(read(dir.filePath(QStringLiteral("out.txt"))), QByteArray(">clone_one\nACGT\n\n>clone_two\nACGA\n\n"));
    EXPECT_FALSE(w->document()->isDocumentEdited()) << "an export changes nothing";

    // Cancelled at the prompt: no file.
    choice = {dir.filePath(QStringLiteral("none.txt")), false};
    press = QStringList{Messages::text(QStringLiteral("cancelFASTA"))};
    exportItem(w, 7)->trigger();
    EXPECT_FALSE(QFileInfo::exists(choice.path));
}

TEST_F(ExportSheet, BoxModeWithoutBoxesAlertsBeforeThePanel) {
    MyDocumentWindow* w = open(">a\nACGT\n");
    ASSERT_TRUE(w);
    // Mode 1 works on boxes, and this document has none. The empty suggestions list below proves
    // the panel hook was never reached.
    w->document()->factorDic().gTheMode = 1;
    alerts.clear();
    exportItem(w, 7)->trigger();
    EXPECT_EQ(alerts, QStringList{QStringLiteral("There is no BOX.")});
    EXPECT_TRUE(suggestions.isEmpty());
}

TEST_F(ExportSheet, ConsensusExportAndRow) {
    MyDocumentWindow* w = open(">a\nAC-GT\n>b\nAG-GT\n");
    ASSERT_TRUE(w);
    choice = {dir.filePath(QStringLiteral("c.txt")), false};
    exportItem(w, 8)->trigger();
    EXPECT_EQ(gapBoxes, QList<bool>{false});
    // Column two holds C and G, which gives the ambiguity code S. The shared gap column is left
    // out of the file, while the row added below keeps it as AS-GT.
    EXPECT_EQ(read(choice.path), QByteArray("ASGT"));

    w->validateMenuItems();
    QAction* add = w->action(QStringLiteral("addConsensus:"));
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
    const FactorDic& d = w->document()->factorDic();
    // The consensus goes in at index 0, ahead of the two originals, and a single undo takes it out
    // again.
    ASSERT_EQ(d.gSequenceArray.size(), 3u);
    EXPECT_EQ(d.gSequenceArray[0]->gSequenceName(), QStringLiteral("All-Consensus"));
    EXPECT_EQ(d.gSequenceArray[0]->gSequence(), QByteArray("AS-GT"));
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(w->document()->factorDic().gSequenceArray.size(), 2u);
}

// The text export runs on a worker under a progress sheet: its space prompt is still asked on the main
// thread, and Cancel in the progress sheet stops it with no file written.
TEST_F(ExportSheet, TextExportRunsOnAWorkerAndItsCancelWritesNothing) {
    MyDocumentWindow* w = open(">clone one\nACGT\n>clone two\nACGA\n");
    ASSERT_TRUE(w);
    choice = {dir.filePath(QStringLiteral("out.txt")), false};
    // Existing content makes the check stricter: a cancelled export must neither truncate nor
    // replace the file already there.
    QFile old(choice.path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    bool onMainThread = false, progressShown = false;
    setAlertHook([&](const AlertRequest&) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
        progressShown = progress != nullptr;
        QPushButton* cancel = progress ? progress->findChild<QPushButton*>() : nullptr;
        if (cancel) cancel->click();
        // This answer lets the export go on with the names as they are, so only the click on the
        // progress sheet's button can stop it.
        return 0; // goFASTA
    });
    exportItem(w, ExportTag::FASTA)->trigger();
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(read(choice.path), QByteArray("old")) << "cancelled: the old file stays";

    // Not cancelled: written, and the progress sheet is gone.
    setAlertHook([](const AlertRequest&) { return 1; }); // chage space
    // The file is read right after the trigger, without a wait, so the trigger must not return
    // before the worker has finished.
    exportItem(w, ExportTag::FASTA)->trigger();
    EXPECT_EQ(read(choice.path), QByteArray(">clone_one\nACGT\n\n>clone_two\nACGA\n\n"));
    EXPECT_FALSE(w->findChild<QProgressDialog*>(QStringLiteral("exportProgress")));
}

// Closing the window while its text export runs (here from the space prompt) stops the export: no file, and
// nothing touches the window once it is gone.
TEST_F(ExportSheet, ClosingTheWindowMidwayStopsTheTextExport) {
    MyDocumentWindow* w = open(">clone one\nACGT\n>clone two\nACGA\n");
    ASSERT_TRUE(w);
    choice = {dir.filePath(QStringLiteral("closed.txt")), false};
    // Becomes null when the window is destroyed; the raw pointer must not be used after the export
    // returns.
    QPointer<MyDocumentWindow> alive(w);
    setAlertHook([&](const AlertRequest&) {
        // The close happens inside the alert, while the export that asked is still on the call
        // stack.
        EXPECT_TRUE(w->close());
        return 0; // goFASTA
    });
    exportItem(w, ExportTag::FASTA)->trigger();
    // Deferred deletions are sent explicitly because processEvents alone may leave them queued
    // here. The limit of 50 rounds turns a window that is never deleted into a failure instead of
    // a hang.
    for (int i = 0; i < 50 && alive; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(alive);
    EXPECT_FALSE(QFile::exists(choice.path));
}

// File > Export > Alignment Picture: the default name, then the EPS written under its progress sheet.
TEST_F(ExportSheet, AlignmentPictureFromTheMenu) {
    MyDocumentWindow* w = open(">a\nACGT-ACGT\n>b\nACGA-ACGA\n");
    ASSERT_TRUE(w);
    choice = {dir.filePath(QStringLiteral("picture")), false};
    exportItem(w, ExportTag::Alignment)->trigger();
    // Unlike the text export, the picture job can outlast the trigger, so the file is read only
    // after this wait.
    ASSERT_TRUE(alxtest::waitForOutput(w->epsJob()));
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("f1.eps")});
    EXPECT_EQ(gapBoxes, QList<bool>{false});
    const QByteArray eps = read(choice.path + QStringLiteral(".eps"));
    EXPECT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
    EXPECT_TRUE(eps.contains("%%Creator: Alignarix"));
    EXPECT_TRUE(eps.contains("] X\n")) << "the residues go as runs of text";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
}
