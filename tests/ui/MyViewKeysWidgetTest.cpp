// Keys on the alignment widget of a document window, through the key table, and the slide buttons.
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/AllocationHook.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/KeyTable.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeysWidget : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.message;
            return 0;
        });
        controller = std::make_unique<DocumentController>(*defaults);
    }
    void TearDown() override {
        controller.reset();
        setAlertHook({});
    }
    // A window on rows of the given residues, 10 columns per block.
    MyDocumentWindow* open(const QByteArray& fasta) {
        const QString p = dir.filePath(QStringLiteral("a.fas"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(fasta);
        f.close();
        MyDocumentWindow* w = controller->openDocument(p);
        w->document()->factorDic().gCharPerLine = 10;
        w->myView()->refresh();
        w->myView()->setFocus();
        return w;
    }
    static FactorDic& dic(MyDocumentWindow* w) { return w->document()->factorDic(); }
    static void cursorAfter(MyDocumentWindow* w, int row, qint64 n) {
        MyView& v = w->myView()->view();
        v.bCursor = true;
        v.gCursorPoint = v.cursorPointAfter(dic(w).gSequenceArray[size_t(row)].get(), n);
    }
    static qint64 cursorColumn(MyDocumentWindow* w) {
        qint64 n = -1;
        w->myView()->view().getSeqAndNumber(w->myView()->view().gCursorPoint, &n);
        return n;
    }

    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
    QStringList alerts;
};

TEST_F(KeysWidget, TypingAtABlockEndThenUndo) {
    MyDocumentWindow* w = open(">a\nACGTACGTACGTACGT\n>b\nACGT\n");
    MyViewWidget* v = w->myView();
    cursorAfter(w, 0, 10);
    QTest::keyClick(v, Qt::Key_T);
    const SequencePtr a = dic(w).gSequenceArray[0];
    EXPECT_EQ(a->gSequence(), QByteArray("ACGTACGTACtGTACGT"));
    EXPECT_EQ(cursorColumn(w), 11);
    EXPECT_TRUE(w->document()->isDocumentEdited());
    QTest::keyClick(v, Qt::Key_Return); // no residue
    EXPECT_EQ(a->gSequence().size(), 17);
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(dic(w).gSequenceArray[0]->gSequence(), QByteArray("ACGTACGTACGTACGT"));
}

TEST_F(KeysWidget, BackspaceDeletesLeftOfTheCursor) {
    MyDocumentWindow* w = open(">a\nACGTACGT\n>b\nA\n");
    MyViewWidget* v = w->myView();
    cursorAfter(w, 0, 3);
    QTest::keyClick(v, Qt::Key_Backspace);
    EXPECT_EQ(dic(w).gSequenceArray[0]->gSequence(), QByteArray("ACTACGT"));
    EXPECT_EQ(cursorColumn(w), 2);
    QTest::keyClick(v, Qt::Key_Backspace, Qt::ShiftModifier); // the left part moves right
    EXPECT_EQ(dic(w).gSequenceArray[0]->gSequence(), QByteArray("ATACGT"));
    EXPECT_EQ(dic(w).gSequenceArray[0]->gFrontSpace(), 1);
    EXPECT_EQ(w->document()->undoCount(), 2);
    cursorAfter(w, 1, 1);
    QTest::keyClick(v, Qt::Key_Backspace); // the row's only residue stays, with the alert
    EXPECT_EQ(dic(w).gSequenceArray[1]->gSequence(), QByteArray("A"));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Never delete last charactor.")});
    EXPECT_EQ(w->document()->undoCount(), 2);
}

TEST_F(KeysWidget, ArrowsAcrossBlocksScrollTheCursorIntoView) {
    MyDocumentWindow* w = open(">a\n" + QByteArray(400, 'A') + "\n");
    MyViewWidget* v = w->myView();
    v->setScrollPointToTop();
    cursorAfter(w, 0, 9);
    const double firstBlock = v->view().gCursorPoint.y();
    QTest::keyClick(v, Qt::Key_Right);
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(cursorColumn(w), 11);
    EXPECT_LT(v->view().gCursorPoint.y(), firstBlock);
    QTest::keyClick(v, Qt::Key_Left);
    QTest::keyClick(v, Qt::Key_Left);
    EXPECT_EQ(cursorColumn(w), 9);
    // Far down the alignment: the view follows the cursor.
    cursorAfter(w, 0, 395);
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(cursorColumn(w), 396);
    EXPECT_TRUE(v->visibleRect().contains(v->view().gCursorPoint));
    EXPECT_EQ(w->document()->undoCount(), 0);
}

TEST_F(KeysWidget, CapsLockIsReadFromTheLettersCase) {
    MyDocumentWindow* w = open(">a\nACGTACGTAC\n");
    dic(w).bUseCapsLock = true;
    dic(w).gSequenceArray[0]->setgFrontSpace(5);
    w->myView()->refresh();
    cursorAfter(w, 0, 10);
    // Caps lock on: an upper-case letter without shift.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("G"));
    QApplication::sendEvent(w->myView(), &press);
    const SequencePtr a = dic(w).gSequenceArray[0];
    EXPECT_EQ(a->residueAtColumn(10), 'g'); // right-locked: typed in lower case, the row moved left
    EXPECT_EQ(a->residueAtColumn(11), 'C'); // right of the cursor: in place
    EXPECT_EQ(alerts.size(), 1);
    // Caps lock off again: ordinary typing.
    QTest::keyClick(w->myView(), Qt::Key_T);
    EXPECT_EQ(a->residueAtColumn(10), 't');
}

TEST_F(KeysWidget, KeyTable) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString characters;
        quint32 flags;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), QString(QChar(DeleteCharacter)), 0},
        {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), QString(QChar(DeleteFunctionKey)), 0},
        {Qt::Key_Up, Qt::ShiftModifier, QString(), QString(QChar(UpArrowFunctionKey)), ShiftKeyMask},
        {Qt::Key_D, Qt::MetaModifier | Qt::ShiftModifier, QStringLiteral("D"), QString(QChar(4)),
         ControlKeyMask | ShiftKeyMask},
        {Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"), QStringLiteral("\x18"), CommandKeyMask},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), QStringLiteral("\r"), 0},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const KeyEvent k = keyEventFromQt(e);
        EXPECT_EQ(k.characters, c.characters) << c.key;
        EXPECT_EQ(k.modifierFlags, c.flags) << c.key;
    }
    CapsLockState caps;
    caps.note(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("A")));
    EXPECT_TRUE(caps.on());
    caps.note(QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
    EXPECT_TRUE(caps.on()); // no letter: the state stays
    caps.note(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A")));
    EXPECT_FALSE(caps.on());
    caps.note(QKeyEvent(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier));
    EXPECT_TRUE(caps.on());
}

TEST_F(KeysWidget, SlideButtonsMoveTheSelectionsByTheMoveField) {
    MyDocumentWindow* w = open(">a\nAC--GT\n>b\nACGTAC\n");
    const SequencePtr a = dic(w).gSequenceArray[0];
    dic(w).gSelectedDicArray = {alxtest::record<SelectionDic>(a, 5, 6)};
    w->myView()->refresh();
    w->findChild<QLineEdit*>()->setText(QStringLiteral("2"));
    ASSERT_TRUE(w->leftButton()->isEnabled());
    w->leftButton()->click();
    EXPECT_EQ(a->gSequence(), QByteArray("ACGT"));
    EXPECT_EQ(w->document()->undoCount(), 1);
    w->leftButton()->click(); // blocked: no step
    EXPECT_EQ(w->document()->undoCount(), 1);
    w->rightButton()->click();
    EXPECT_EQ(a->gSequence(), QByteArray("AC--GT"));
    EXPECT_EQ(w->document()->undoCount(), 2);
}

} // namespace

// Backspace after a whole-column selection deletes the columns in every row and leaves the view where it was,
// as any other edit does.
TEST_F(KeysWidget, AWholeColumnDeleteKeepsTheView) {
    QByteArray fasta;
    for (int i = 0; i < 120; ++i)
        fasta += ">r" + QByteArray::number(i) + "\nACGTACGTACGTACGTACGTACGTACGTAC\n";
    MyDocumentWindow* w = open(fasta);
    MyViewWidget* v = w->myView();
    v->resize(400, 300);
    v->refresh();
    QScrollBar* vertical = v->verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    vertical->setValue(vertical->maximum() / 5); // some rows of the first block
    MyView& view = v->view();
    view.bCursor = false;
    view.gbCommandShift = true;
    view.gCSCharNo = 3;
    view.gCSCharNo2 = 4;
    for (const SequencePtr& row : dic(w).gSequenceArray)
        dic(w).gSelectedDicArray.push_back(alxtest::record<SelectionDic>(row, 3, 4));
    const int top = vertical->value(), left = v->horizontalScrollBar()->value();
    QTest::keyClick(v, Qt::Key_Backspace);
    EXPECT_EQ(dic(w).gSequenceArray.front()->gSequence(), QByteArray("ACACGTACGTACGTACGTACGTACGTAC"));
    EXPECT_EQ(dic(w).gSequenceArray.back()->gSequence(), QByteArray("ACACGTACGTACGTACGTACGTACGTAC"));
    EXPECT_EQ(vertical->value(), top);
    EXPECT_EQ(v->horizontalScrollBar()->value(), left);
    EXPECT_TRUE(view.bCursor);

    // A delete at the cursor still follows it.
    cursorAfter(w, 119, 6);
    QTest::keyClick(v, Qt::Key_Backspace);
    EXPECT_NE(vertical->value(), top);
}

// An allocation that fails inside a key's command: the command is taken back, an alert says why,
// and the window goes on.
TEST_F(KeysWidget, AKeyThatRunsOutOfMemoryChangesNothing) {
    const QByteArray row(2000, 'A');
    MyDocumentWindow* w = open(">a\n" + row + "\n>b\n" + row + "\n");
    MyViewWidget* v = w->myView();
    cursorAfter(w, 0, 10);
    QTest::keyClick(v, Qt::Key_T);
    ASSERT_EQ(dic(w).gSequenceArray[0]->gSequence().size(), 2001);
    const qsizetype steps = w->document()->undoCount();
    const QByteArray before = dic(w).gSequenceArray[0]->gSequence();
    alerts.clear();

    failNextAllocationOf(1000); // the next row-sized allocation
    QTest::keyClick(v, Qt::Key_G);
    EXPECT_EQ(alerts, QStringList{Messages::text(QStringLiteral("notEnoughMemory"))});
    EXPECT_EQ(dic(w).gSequenceArray[0]->gSequence(), before) << "the document is as before the key";
    EXPECT_EQ(w->document()->undoCount(), steps);
    EXPECT_TRUE(w->document()->isDocumentEdited());

    QTest::keyClick(v, Qt::Key_C); // and the window goes on
    EXPECT_EQ(dic(w).gSequenceArray[0]->gSequence().size(), 2002);
    w->action(QStringLiteral("myUndo:"))->trigger();
    EXPECT_EQ(dic(w).gSequenceArray[0]->gSequence(), before);
}
