// The document window: start-up alert, cursor timer, menu enabling, mode controls, closing.
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Gives each test private defaults, a temporary directory and its own controller. Alerts and file
// panels never wait for a user: the hooks return the fields answer, openAnswer and saveAnswer, so
// a test sets the field before the step that asks.
class DocumentWindow : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        // The hook keeps a pointer to this fixture, so it must be removed before the fixture goes;
        // TearDown does that.
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.message;
            return answer;
        });
        controller = std::make_unique<DocumentController>(*defaults);
        // The panels read the fields when they are called, not now, so a test can change its
        // answers between steps.
        controller->setPanels([this](QWidget*, const QString&) { return openAnswer; },
                              [this](QWidget*, const QString&, const QString&) { return saveAnswer; });
    }
    void TearDown() override {
        // The controller goes first, while the hook is still in place to answer an alert raised as
        // windows close.
        controller.reset();
        setAlertHook({});
    }
    // Writes whatever bytes it is given, so tests also use it for broken archives and other
    // formats. A second call with the same name replaces the file. The local QFile closes on
    // return, so the path can be opened at once.
    QString writeFasta(const QString& name, const QByteArray& text) {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return p;
    }
    bool enabled(MyDocumentWindow* w, const char* name) {
        // The enabled state is only brought up to date by this call; reading the action alone
        // could show the state before the last edit. The name must be one the window knows,
        // because the result is used without a null check.
        w->validateMenuItems();
        return w->action(QLatin1String(name))->isEnabled();
    }

    // Declared ahead of the controller, which is built from it, so it is also destroyed after it.
    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
    QStringList alerts;
    // Index of the button the alert hook presses. In the question about unsaved changes, 0 saves
    // and 2 cancels.
    int answer = 0;
    QStringList openAnswer;
    QString saveAnswer;
};

} // namespace

TEST_F(DocumentWindow, StartAlertOnlyForAnEmptyDocument) {
    MyDocumentWindow* empty = controller->newDocument();
    // The alert belongs to the window being shown, so wait until it is on screen before looking at
    // the list.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(empty));
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("startString"))});
    alerts.clear();
    MyDocumentWindow* full = controller->openDocument(writeFasta(QStringLiteral("a.fas"), ">a\nACGT\n>b\nACGA\n"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(alerts.isEmpty());
    // Opening a file adds a window; the untouched empty one is not reused.
    EXPECT_EQ(controller->windows().size(), 2u);
}

TEST_F(DocumentWindow, ClosingStopsTheCursorTimer) {
    MyDocumentWindow* w = controller->openDocument(writeFasta(QStringLiteral("a.fas"), ">a\nACGT\n"));
    ASSERT_TRUE(w);
    QTimer* timer = w->gCursorTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);
    // At 500 ms a tick, two seconds leave room for about four, so a slow machine still sees one.
    QTRY_VERIFY_WITH_TIMEOUT(w->cursorTicks() >= 1, 2000);
    // A QPointer turns null when its object is destroyed, which lets the test watch for the
    // deletion without touching freed memory.
    QPointer<MyDocumentWindow> alive(w);
    const int ticks = w->cursorTicks();
    EXPECT_TRUE(w->close());
    // close() leaves the deletion to the event loop, so the timer and the window can still be read
    // here. After the next wait they are gone.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(w->cursorTicks(), ticks);
    QTRY_VERIFY(alive.isNull()); // the window and its document go once closed
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(DocumentWindow, AWindowEndsBeforeItsDocument) {
    MyDocumentWindow* first = controller->openDocument(writeFasta(QStringLiteral("a.fas"), ">a\nACGT\n"));
    MyDocumentWindow* second = controller->openDocument(writeFasta(QStringLiteral("b.fas"), ">b\nMKV\n"));
    ASSERT_TRUE(first && second);
    QPointer<MyDocument> firstDocument(first->document());
    QPointer<MyDocument> secondDocument(second->document());
    bool documentAliveAtViewEnd = false;
    // Runs while the view is being destroyed and notes whether the document still exists. The flag
    // starts as false, so the check also fails if the view is never destroyed.
    QObject::connect(first->myView(), &QObject::destroyed, [&] { documentAliveAtViewEnd = !firstDocument.isNull(); });
    EXPECT_TRUE(first->close());
    // Carries out the pending deletions now, without waiting for the event loop, so the result can
    // be checked on the next lines.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(documentAliveAtViewEnd) << "the document outlives the views that show it";
    EXPECT_TRUE(firstDocument.isNull()) << "and goes with it";

    // The other window is untouched and still edits its document.
    ASSERT_EQ(controller->windows(), std::vector<MyDocumentWindow*>{second});
    second->setProperty(1, true);
    EXPECT_EQ(second->document()->factorDic().gBioProperty, 1);
    // Dropping the controller must also free the document of the window that is still open.
    controller.reset();
    EXPECT_TRUE(secondDocument.isNull());
}

TEST_F(DocumentWindow, MenuEnablingFollowsTheDocument) {
    MyDocumentWindow* w = controller->openDocument(writeFasta(QStringLiteral("one.fas"), ">a\nACGT\n"));
    ASSERT_TRUE(w);
    // The document has a single sequence, so there is nothing to align.
    EXPECT_FALSE(enabled(w, "alignment:"));
    EXPECT_FALSE(enabled(w, "selectAll:")); // no cursor and no selection
    // Unlike selectAll:, this works with no cursor. The selection it makes is what enables
    // selectAll: on the next line.
    w->action(QStringLiteral("AllselectAll:"))->trigger();
    EXPECT_TRUE(enabled(w, "selectAll:"));
    EXPECT_FALSE(enabled(w, "myUndo:"));
    EXPECT_FALSE(enabled(w, "myRedo:"));

    // The sequence-type menu switches the document to amino acids, as one undo step.
    QAction* amino = nullptr;
    // The type entries share one object name, so only their data tells them apart; 1 stands for
    // amino acids.
    for (QAction* a : w->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("setProperty:") && a->data().toInt() == 1) amino = a;
    ASSERT_TRUE(amino);
    amino->trigger();
    EXPECT_TRUE(amino->isChecked());
    EXPECT_EQ(w->document()->factorDic().gBioProperty, 1);
    EXPECT_FALSE(enabled(w, "ORF:"));
    EXPECT_FALSE(enabled(w, "revAndComp:"));
    EXPECT_TRUE(enabled(w, "myUndo:"));
    EXPECT_TRUE(w->isWindowModified());

    // A single undo must bring back type 0 and leave nothing more to undo, which proves that the
    // switch was recorded as one step.
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(w->document()->factorDic().gBioProperty, 0);
    EXPECT_TRUE(enabled(w, "myRedo:"));
    EXPECT_FALSE(enabled(w, "myUndo:"));
    w->action(QStringLiteral("myRedo:"))->trigger();
    EXPECT_EQ(w->document()->factorDic().gBioProperty, 1);
}

TEST_F(DocumentWindow, ModeSwitchShowsItsControls) {
    MyDocumentWindow* w = controller->openDocument(writeFasta(QStringLiteral("one.fas"), ">a\nMKV\n"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->boxOfTexts()->isVisible());
    EXPECT_FALSE(w->boxControls()->isVisible());
    EXPECT_FALSE(w->leftButton()->isEnabled()) << "slide buttons start disabled";
    // Set directly in the document rather than through the menu, so no undo step is recorded. The
    // check further down that undo stays disabled then speaks for the mode switch alone.
    w->document()->factorDic().gBioProperty = 1;
    QTest::mouseClick(w->modeChangeButton(), Qt::LeftButton);
    EXPECT_EQ(w->document()->factorDic().gTheMode, 1);
    EXPECT_FALSE(w->boxOfTexts()->isVisible());
    EXPECT_TRUE(w->boxControls()->isVisible());
    EXPECT_EQ(w->modeChangeButton()->text(), QStringLiteral("B"));
    EXPECT_EQ(w->palindromePopUp()->currentData().toInt(), 100);
    EXPECT_FALSE(enabled(w, "myUndo:")) << "a mode switch is no undo step";
    QTest::mouseClick(w->modeChangeButton(), Qt::LeftButton);
    EXPECT_TRUE(w->boxOfTexts()->isVisible());
}

TEST_F(DocumentWindow, StatusTextGoesToItsField) {
    MyDocumentWindow* w = controller->openDocument(writeFasta(QStringLiteral("one.fas"), ">a\nACGT\n"));
    ASSERT_TRUE(w);
    // The sender picks the field. Both texts are set before either is read, so a call that wrote
    // to the wrong field or to both would show.
    w->setNumAndName(QStringLiteral("a 3"), StatusSender::AlignmentView);
    w->setNumAndName(QStringLiteral("aa 1"), StatusSender::TranslationView);
    EXPECT_EQ(w->seqText()->text(), QStringLiteral("a 3"));
    EXPECT_EQ(w->seqTextAminoView()->text(), QStringLiteral("aa 1"));
}

TEST_F(DocumentWindow, UnsavedChangesAreAskedFor) {
    MyDocumentWindow* w = controller->openDocument(writeFasta(QStringLiteral("one.fas"), ">a\nACGT\n"));
    ASSERT_TRUE(w);
    w->setProperty(3, true); // a change
    answer = 2;              // Cancel
    // Cancel must make close() fail and keep the window in the controller's list.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(controller->windows().size(), 1u);
    ASSERT_EQ(alerts.size(), 1);

    answer = 0; // Save: the imported document is saved under its native name
    w->document()->windowDidBecomeKey();
    EXPECT_TRUE(w->close());
    // saveAnswer is empty in this test, so the name comes from the imported file, one.fas, and not
    // from a save panel.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("one.alrx"))));
}

TEST_F(DocumentWindow, SaveAsTakesTheExtensionOfTheSequenceType) {
    QString offered;
    // Replaces the fixture's panels so that the extension proposed to the user can be recorded as
    // well.
    controller->setPanels([this](QWidget*, const QString&) { return openAnswer; },
                          [&](QWidget*, const QString&, const QString& extension) {
                              offered = extension;
                              return saveAnswer;
                          });
#if defined(ALIGNARIX32)
    // The 32-bit build always saves "alrx"; the custom file icon shows the type.
    const char* const extensions[] = {"alrx", "alrx", "alrx", "alrx"};
#else
    // Indexed by gBioProperty, so the order must follow the type numbers 0 to 3.
    const char* const extensions[] = {"alrx", "alra", "alro", "alrp"};
#endif
    for (int type = 0; type < 4; ++type) {
        MyDocumentWindow* w = controller->newDocument();
        w->document()->factorDic().gBioProperty = type;
        const QString name = QStringLiteral("type%1").arg(type);
        // The panel answers without an extension, so the save has to add it: type 2 chosen as
        // "type2" ends up as type2.alro here.
        saveAnswer = dir.filePath(name);
        ASSERT_TRUE(controller->saveDocumentAs(w));
        const QString file = name + QLatin1Char('.') + QLatin1String(extensions[type]);
        EXPECT_EQ(offered, QLatin1String(extensions[type]));
        EXPECT_EQ(w->document()->fileName(), dir.filePath(file));
        EXPECT_TRUE(QFile::exists(dir.filePath(file)));
        // "[*]" is where Qt shows the mark for unsaved changes. windowTitle() returns it as part
        // of the text, so it belongs in the expected title.
        EXPECT_EQ(w->windowTitle(), file + QStringLiteral("[*]"));
    }
}

TEST_F(DocumentWindow, InsertPanelOffersOnlyWhatTheInsertReads) {
    const QString filter = DocumentController::insertFilter();
    EXPECT_FALSE(filter.contains(QLatin1String("ABIF"), Qt::CaseInsensitive)) << filter.toStdString();
    EXPECT_FALSE(filter.contains(QLatin1String(".alra"))) << filter.toStdString();
    // Every offered name is read: a FASTA text under each extension of the text kinds, native and ClustalW
    // documents under theirs, in both cases; each inserts its rows.
    MyDocumentWindow* source = controller->newDocument();
    // Builds a document in memory and saves it, so the native sample is always in the format that
    // the program writes now.
    source->document()->factorDic().gSequenceArray = {std::make_shared<Sequence>()};
    source->document()->factorDic().gSequenceArray[0]->setgSequence("ACGT");
    source->document()->factorDic().gSuperSeqArray = source->document()->factorDic().gSequenceArray;
    QString error;
    ASSERT_TRUE(source->document()->writeToURL(dir.filePath(QStringLiteral("native.alrx")), &error));
    const QByteArray native = [&] {
        QFile f(dir.filePath(QStringLiteral("native.alrx")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QByteArray aln = "CLUSTAL W (1.83) multiple sequence alignment\n\none   ACGT\ntwo   ACGA\n";
    for (const QString& pattern : MyDocument::insertFilePatterns()) {
        ASSERT_TRUE(filter.contains(pattern));
        // Drops the leading "*." of the pattern and keeps the case of the rest. The file is
        // written with that same case, while the content is chosen by the lower-case form.
        const QString ext = pattern.mid(2);
        if (QStringList{QStringLiteral("scf"), QStringLiteral("ab1"), QStringLiteral("abi"), QStringLiteral("fsa")}
                .contains(ext.toLower()))
            continue; // the trace kinds are read by the trace tests
        QByteArray bytes = ">one\nACGT\n";
        if (ext.toLower() == QLatin1String("alrx")) bytes = native;
        if (ext.toLower() == QLatin1String("aln")) bytes = aln;
        if (ext.toLower() == QLatin1String("alcq")) continue; // the older format's reader has its own fixtures
        // A new document starts without rows, so finding one after the insert shows that the file
        // was read.
        MyDocumentWindow* w = controller->newDocument();
        openAnswer = QStringList{writeFasta(QStringLiteral("insert.") + ext, bytes)};
        w->action(QStringLiteral("insertFile:"))->trigger();
        EXPECT_FALSE(w->document()->factorDic().gSequenceArray.empty()) << pattern.toStdString();
    }
}

TEST_F(DocumentWindow, UnreadableFilesOpenNoWindow) {
    EXPECT_EQ(controller->openDocument(writeFasta(QStringLiteral("bad.alrx"), "not an archive")), nullptr);
    // Looked at before the next file is opened, because the list keeps growing and must hold just
    // the alert for the broken archive.
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("badDocument"))});
    EXPECT_EQ(controller->openDocument(writeFasta(QStringLiteral("x.doc"), "?")), nullptr);
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(DocumentWindow, ADamagedDocumentIsToldInPlainWords) {
    MyDocumentWindow* w = controller->openDocument(writeFasta(QStringLiteral("a.fas"), ">a\nACGTACGT\n>b\nACGA\n"));
    ASSERT_TRUE(w);
    const QString saved = dir.filePath(QStringLiteral("a.alrx"));
    ASSERT_TRUE(w->document()->writeToURL(saved, nullptr));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // Keeps the first two thirds, for example 600 bytes of 900. The file still begins like a real
    // document, unlike the plain text in the test above, so the failure comes from its missing
    // end.
    const QString cut = writeFasta(QStringLiteral("cut.alrx"), whole.left(whole.size() * 2 / 3));
    std::vector<AlertRequest> shown;
    // Stores the whole request, since the fixture's own hook keeps only the message and this test
    // also needs the detail and technical texts.
    setAlertHook([&](const AlertRequest& r) {
        shown.push_back(r);
        return 0;
    });
    EXPECT_EQ(controller->openDocument(cut), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, Messages::text(QStringLiteral("badDocument")));
    EXPECT_EQ(shown[0].detail, QStringLiteral("The file is damaged or cut short."));
    EXPECT_FALSE(shown[0].technical.isEmpty()) << "the decoder's account stays behind the details button";
}

TEST_F(DocumentWindow, WorkersReachTheControlsThroughTheMainThread) {
    MyDocumentWindow* w = controller->openDocument(writeFasta(QStringLiteral("one.fas"), ">a\nACGT\n"));
    ASSERT_TRUE(w);
    std::thread worker([w] {
        w->setMyProgressBar(0.5);
        w->setMySearchButton(true);
    });
    // After the join both calls have returned, but the event loop has not run yet. Controls that
    // are still unchanged here prove that the work was queued and not done on the worker.
    worker.join();
    EXPECT_EQ(w->myProgress()->value(), 0) << "not touched from the worker";
    EXPECT_FALSE(w->searchButton()->isEnabled());
    // Waiting runs the event loop, which delivers the queued calls. The bar counts in thousandths,
    // so 0.5 becomes 500.
    QTRY_COMPARE(w->myProgress()->value(), 500);
    EXPECT_TRUE(w->searchButton()->isEnabled());
}
