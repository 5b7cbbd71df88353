// Opening a file twice, saving over a file another program changed, and the windows' places and list.
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test a controller on private defaults and a temporary folder, with the user replaced
// by two fields: every alert is recorded in alerts and answered with answer, and the save panel
// returns saveAnswer. Both are read when the question comes up, so a test sets them just before
// the call that asks.
class OpenDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.message;
            return answer;
        });
        controller = std::make_unique<DocumentController>(*defaults);
        // The open panel picks nothing, so documents come in only through openDocument with a
        // path.
        controller->setPanels([](QWidget*, const QString&) { return QStringList(); },
                              [this](QWidget*, const QString&, const QString&) { return saveAnswer; });
    }
    void TearDown() override {
        // The controller goes while the alert hook is still set, so an alert raised as it is torn
        // down still reaches the fixture. The hook captures this and must not outlive the test.
        controller.reset();
        setAlertHook({});
        // The current directory belongs to the whole process; a test that moved into the temporary
        // folder has to leave it before the folder is removed.
        QDir::setCurrent(cwd);
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString p = dir.filePath(name);
        QFile f(p);
        // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a
        // string.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The entries that list the open windows in a window's Window menu, and the checked one.
    static QStringList listed(MyDocumentWindow* w, QString* checked = nullptr) {
        // The menu is never really opened here; the signal is sent by hand so that the window list
        // is up to date before it is read.
        Q_EMIT w->windowMenu()->aboutToShow();
        QStringList out;
        for (QAction* a : w->windowMenu()->actions()) {
            // Window entries are told from the menu's other actions by their documentWindow
            // property, not by their text.
            if (!a->property("documentWindow").isValid() || a->isSeparator()) continue;
            out << a->text();
            if (checked && a->isChecked()) *checked = a->text();
        }
        return out;
    }

    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    // Taken when the fixture is constructed, before a test body can change the directory.
    const QString cwd = QDir::currentPath();
    std::unique_ptr<DocumentController> controller;
    QStringList alerts;
    // Index of the button that the alert hook presses. For the changed-on-disk question 0 saves
    // anyway, 1 reverts and 2 cancels.
    int answer = 0;
    QString saveAnswer;
};

} // namespace

TEST_F(OpenDocuments, AFileIsOpenInOneWindowWhateverThePathItIsOpenedBy) {
    const QString aln = write(QStringLiteral("pair.aln"), "CLUSTAL W\n\n\nx       ACGT\ny       AC-T\n");
    // The folder must exist, or the file system could not resolve sub/../pair.aln.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(aln, dir.filePath(QStringLiteral("link.aln"))));
    MyDocumentWindow* w = controller->openDocument(aln);
    ASSERT_TRUE(w);
    // The relative spellings below are resolved against the current directory.
    QDir::setCurrent(dir.path());
    for (const QString& other : {dir.filePath(QStringLiteral("link.aln")), QStringLiteral("pair.aln"),
                                 QStringLiteral("sub/../pair.aln"), QStringLiteral("./link.aln")}) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_EQ(controller->openDocument(other), w);
    }
    EXPECT_EQ(controller->windows().size(), 1u);

    // Saved under the native name made from it, the document holds that file too.
    w->document()->windowDidBecomeKey();
    // Saving pair.aln produces pair.alrx beside it, and from then on the window answers to both
    // paths.
    ASSERT_TRUE(controller->saveDocument(w));
    const QString native = dir.filePath(QStringLiteral("pair.alrx"));
    EXPECT_EQ(controller->openDocument(native), w);
    EXPECT_EQ(controller->openDocument(aln), w);
    EXPECT_EQ(controller->windows().size(), 1u);

    // Saved as another file, it lets go of both: they open windows of their own.
    saveAnswer = dir.filePath(QStringLiteral("copy.alrx"));
    ASSERT_TRUE(controller->saveDocumentAs(w));
    EXPECT_EQ(controller->openDocument(QStringLiteral("copy.alrx")), w);
    MyDocumentWindow* again = controller->openDocument(native);
    ASSERT_TRUE(again);
    // After Save As the window stands for copy.alrx alone, so pair.alrx gets a second window
    // although w was once saved there.
    EXPECT_NE(again, w);
    EXPECT_EQ(controller->windows().size(), 2u);
}

TEST_F(OpenDocuments, SavingOverAFileAnotherProgramChangedAsks) {
    const QString path = write(QStringLiteral("reads.fas"), ">a\nACGT\n>b\nACGA\n");
    MyDocumentWindow* w = controller->openDocument(path);
    ASSERT_TRUE(w);
    saveAnswer = dir.filePath(QStringLiteral("reads.alrx"));
    ASSERT_TRUE(controller->saveDocumentAs(w));
    const QString native = w->document()->fileName();
    // Changing a property counts as an edit, which gives the save something to write.
    w->setProperty(3, true);
    ASSERT_TRUE(controller->saveDocument(w));
    EXPECT_TRUE(alerts.isEmpty()) << "the file is as this document left it";

    // Another program writes the file: another document of one row.
    MyDocumentWindow* other = controller->openDocument(write(QStringLiteral("one.fas"), ">c\nTTTT\n"));
    ASSERT_TRUE(other);
    saveAnswer = dir.filePath(QStringLiteral("one.alrx"));
    ASSERT_TRUE(controller->saveDocumentAs(other));
    const QByteArray theirs = read(saveAnswer);
    QTest::qWait(20); // a later modification time
    // QFile::copy refuses to overwrite, so the old file has to go first.
    ASSERT_TRUE(QFile::remove(native));
    ASSERT_TRUE(QFile::copy(saveAnswer, native));

    const QString question = Messages::text(QStringLiteral("changedOnDisk"));
    w->setProperty(1, true);
    answer = 2; // Cancel
    EXPECT_FALSE(controller->saveDocument(w));
    EXPECT_EQ(alerts, QStringList{question});
    // Cancel leaves the other program's bytes alone and keeps the document's own edits pending.
    EXPECT_EQ(read(native), theirs);
    EXPECT_TRUE(w->document()->isDocumentEdited());

    answer = 1; // Revert: the document takes the file as it now is
    alerts.clear();
    // A revert also returns false, because nothing was saved: the two rows a and b give way to the
    // single row c from disk.
    EXPECT_FALSE(controller->saveDocument(w));
    EXPECT_EQ(alerts, QStringList{question});
    ASSERT_EQ(w->document()->factorDic().gSequenceArray.size(), 1u);
    EXPECT_EQ(w->document()->factorDic().gSequenceArray[0]->gSequenceName(), QStringLiteral("c"));
    EXPECT_FALSE(w->document()->isDocumentEdited());

    // Changed again, and saved anyway; then no more questions.
    QTest::qWait(20);
    write(QStringLiteral("reads.alrx"), "written by another program");
    w->setProperty(0, true);
    answer = 0;
    alerts.clear();
    EXPECT_TRUE(controller->saveDocument(w));
    EXPECT_EQ(alerts, QStringList{question});
    EXPECT_TRUE(read(native).startsWith("\x04\x0bstreamtyped")) << "the document, over the other program's text";
    // The forced save makes the file the document's own again, so the next edit is saved without a
    // question.
    alerts.clear();
    w->setProperty(1, true);
    EXPECT_TRUE(controller->saveDocument(w));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(OpenDocuments, WindowsCascadeAndAreListedInTheWindowMenu) {
    std::vector<MyDocumentWindow*> windows;
    for (const char* name : {"one.fas", "two.fas", "three.fas"}) {
        MyDocumentWindow* w = controller->openDocument(write(QString::fromLatin1(name), ">a\nACGT\n"));
        ASSERT_TRUE(w);
        // The position is only compared once the window system has really shown the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // The first comes where the last closed one was; from the screen's corner the others have room.
        if (windows.empty()) w->move(w->screen()->availableGeometry().topLeft());
        windows.push_back(w);
    }
    // Each window is placed relative to the one before: with the first at (x, y), the second is at
    // (x+24, y+24) and the third at (x+48, y+48).
    EXPECT_EQ(windows[1]->pos(), windows[0]->pos() + QPoint(24, 24));
    EXPECT_EQ(windows[2]->pos(), windows[1]->pos() + QPoint(24, 24));

    windows[1]->setProperty(1, true); // a change: its entry carries the mark
    QStringList names;
    for (MyDocumentWindow* w : windows)
        names << w->document()->displayName() + (w == windows[1] ? QStringLiteral(" *") : QString());
    QString checked;
    // Entries come in the order the windows were opened, and the window whose menu it is has the
    // check mark.
    EXPECT_EQ(listed(windows[2], &checked), names);
    EXPECT_EQ(checked, names[2]);
    EXPECT_EQ(listed(windows[2]), names) << "listed once however often the menu opens";

    // An entry brings its window forward.
    for (QAction* a : windows[2]->windowMenu()->actions())
        if (a->text() == names[0]) a->trigger();
    // Activation arrives through the event loop, so the check is repeated until it holds or times
    // out.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(windows[0]));

    // A closed window leaves the list.
    windows[1]->document()->writeToURL(dir.filePath(QStringLiteral("two.alrx")), nullptr);
    // This document was edited above, which is why it is written out before its window is closed.
    ASSERT_TRUE(windows[1]->close());
    EXPECT_EQ(listed(windows[0]), (QStringList{names[0], names[2]}));
}
