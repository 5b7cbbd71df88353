#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/MyViewWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

SequencePtr makeRow(const char* name, const QByteArray& residues, qint64 front = 0) {
    auto s = std::make_shared<Sequence>();
    s->setgSequenceName(QString::fromLatin1(name));
    s->setgSequence(residues);
    s->setgFrontSpace(SeqInt(front));
    return s;
}

// A document shown in the alignment widget, with the mouse driven through the viewport.
struct WidgetFixture {
    PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    MyViewWidget widget;

    WidgetFixture() {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        FactorDic& d = doc->factorDic();
        d.gAttributeDic.NSFont = Font{QStringLiteral("DejaVuSansMono"), 12, {0, 1, 0, 0}, 30, {}};
        d.gCharPerLine = 20;
        d.gCharSpace = 12;
        d.gLineHeight = 16;
        widget.view().setMyDocument(doc.get());
        doc->setEditFinisher([this] { widget.view().finishEdit(); });
        QObject::connect(doc.get(), &MyDocument::changeOccurred, &widget, &MyViewWidget::refresh);
        widget.resize(700, 400);
    }
    SequencePtr add(const SequencePtr& s) {
        doc->factorDic().gSequenceArray.push_back(s);
        doc->factorDic().gSuperSeqArray.push_back(s);
        return s;
    }
    void ready() {
        widget.view().setFactorDic(doc->sharedFactorDic());
        widget.refresh();
        widget.show();
        widget.setScrollPointToTop();
    }
    QWidget* viewport() { return widget.viewport(); }
    // The viewport point in the right half of a row's cell.
    QPoint at(const SequencePtr& s, qint64 column) const {
        const MyView& v = widget.view();
        const QPointF p(double(v._getXofCharNo(column)) + 0.75 * v.gCharSpace,
                        double(v._getYatOtherBoxOf(s.get(), column, 0)) + double(v.gLineHeight) / 2);
        return widget.widgetPointOf(p).toPoint();
    }
    QPoint name(const SequencePtr& s) const {
        const MyView& v = widget.view();
        const QPointF p(double(v.gHMargin) + 2, double(v._getYatOtherBoxOf(s.get(), s->gFrontSpace() + 1, 0)) + 4);
        return widget.widgetPointOf(p).toPoint();
    }
    // A move with the left button held, as the window system sends it while dragging.
    void dragTo(QPoint p, Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(viewport()->mapToGlobal(p)), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport(), &move);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, from);
        dragTo(from + QPoint(1, 0), modifiers);
        dragTo(to, modifiers);
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, to);
    }
    std::vector<std::pair<qint64, qint64>> rangesOf(const SequencePtr& s) const {
        std::vector<std::pair<qint64, qint64>> out;
        for (const SelectionDicPtr& r : doc->factorDic().gSelectedDicArray)
            if (r->Sequence == s) out.emplace_back(r->charNo, r->charNo2);
        return out;
    }
};

using Ranges = std::vector<std::pair<qint64, qint64>>;

} // namespace

// A drag across a line block's end selects the range, shows the drag in the status text while the
// button is held, and takes no undo step.
TEST(MyViewMouseWidget, DragSelectsARange) {
    WidgetFixture fx;
    const SequencePtr a = fx.add(makeRow("alpha", "ACGTACGTACGTACGTACGTACGTACGTAC"));
    const SequencePtr b = fx.add(makeRow("beta", "ACGTACGTAC"));
    fx.ready();
    QTest::mousePress(fx.viewport(), Qt::LeftButton, {}, fx.at(a, 25));
    fx.dragTo(fx.at(a, 12));
    EXPECT_EQ(fx.widget.view().statusTextAt(fx.widget.viewPointAt(QPointF(fx.at(a, 12)))),
              QStringLiteral("12~25 (14):alpha"));
    QTest::mouseRelease(fx.viewport(), Qt::LeftButton, {}, fx.at(a, 12));
    EXPECT_EQ(fx.rangesOf(a), (Ranges{{12, 25}}));
    EXPECT_TRUE(fx.rangesOf(b).empty());
    EXPECT_FALSE(fx.widget.view().gSelectedDicComplete);
    EXPECT_EQ(fx.doc->undoCount(), 0);
    EXPECT_FALSE(fx.doc->isDocumentEdited());
}

// Ctrl+Shift (command-shift) drags select the columns in every row that has residues there.
TEST(MyViewMouseWidget, CtrlShiftDragSelectsColumnsOverAllRows) {
    WidgetFixture fx;
    const SequencePtr a = fx.add(makeRow("a", "ACGTACGTACGTACGTACGT"));    // 1..20
    const SequencePtr b = fx.add(makeRow("b", "ACGTACGT", 8));             // 9..16
    const SequencePtr c = fx.add(makeRow("c", "ACG"));                     // 1..3
    const SequencePtr d = fx.add(makeRow("d", "ACGTACGTACGTACGTACGT", 2)); // 3..22
    fx.ready();
    fx.drag(fx.at(a, 6), fx.at(a, 12), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fx.rangesOf(a), (Ranges{{6, 12}}));
    EXPECT_EQ(fx.rangesOf(b), (Ranges{{9, 12}}));
    EXPECT_TRUE(fx.rangesOf(c).empty());
    EXPECT_EQ(fx.rangesOf(d), (Ranges{{6, 12}}));
    EXPECT_EQ(fx.doc->factorDic().gSelectedDicArray.size(), 3u);
    EXPECT_TRUE(fx.widget.view().gbCommandShift);
    EXPECT_EQ(fx.widget.view().gCSCharNo, 6);
    EXPECT_EQ(fx.widget.view().gCSCharNo2, 12);
}

// A double-click on a name asks for the rename sheet; nothing of the document changes.
TEST(MyViewMouseWidget, DoubleClickOnANameRequestsTheRename) {
    WidgetFixture fx;
    const SequencePtr a = fx.add(makeRow("alpha", "ACGTACGT"));
    const SequencePtr b = fx.add(makeRow("beta", "ACGTAC"));
    fx.ready();
    std::vector<SequencePtr> asked;
    fx.widget.mouse().nameInput = [&](const SequencePtr& s) { asked.push_back(s); };
    QTest::mouseDClick(fx.viewport(), Qt::LeftButton, {}, fx.name(b));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], b);
    EXPECT_EQ(b->gSequenceName(), QStringLiteral("beta"));
    EXPECT_EQ(a->gSequence(), QByteArray("ACGTACGT"));
    EXPECT_EQ(fx.doc->undoCount(), 0);
    EXPECT_FALSE(fx.doc->isDocumentEdited());
}

// A Ctrl-click (command-click) inserts an empty column: one undo step, and the window's refresh
// shows the new layout.
TEST(MyViewMouseWidget, CtrlClickInsertsAnEmptyColumn) {
    WidgetFixture fx;
    const SequencePtr a = fx.add(makeRow("a", "ACGTACGT"));
    const SequencePtr b = fx.add(makeRow("b", "TT", 6));
    fx.ready();
    QTest::mouseClick(fx.viewport(), Qt::LeftButton, Qt::ControlModifier, fx.at(a, 3));
    EXPECT_EQ(a->gSequence(), QByteArray("ACG-TACGT"));
    EXPECT_EQ(b->gFrontSpace(), 7);
    EXPECT_EQ(fx.doc->undoCount(), 1);
    EXPECT_EQ(fx.widget.view().gSeqLenMax(), 9);
}

// A Ctrl+Shift column selection, then Backspace: the columns go from every row that has them, the
// columns right of them close up in every row, and one undo brings it all back.
TEST(MyViewMouseWidget, ColumnSelectionThenBackspaceDeletesTheColumns) {
    WidgetFixture fx;
    const SequencePtr a = fx.add(makeRow("a", "ACGTACGTACGTACGTACGT"));    // 1..20
    const SequencePtr b = fx.add(makeRow("b", "TTGGCCAA", 8));             // 9..16
    const SequencePtr c = fx.add(makeRow("c", "ACG"));                     // 1..3
    const SequencePtr d = fx.add(makeRow("d", "GGGGCCCCAAAATTTTGGGG", 2)); // 3..22
    fx.ready();
    // What each row shows in each column before.
    auto columns = [](const Sequence& s) {
        std::map<qint64, char> out;
        for (qint64 i = 0; i < s.gSequence().size(); ++i)
            out[s.gFrontSpace() + 1 + i] = s.gSequence().constData()[i];
        return out;
    };
    std::vector<std::map<qint64, char>> before;
    for (const SequencePtr& s : {a, b, c, d})
        before.push_back(columns(*s));
    fx.drag(fx.at(a, 6), fx.at(a, 12), Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&fx.widget, Qt::Key_Backspace);
    const SequenceArray rows = fx.doc->factorDic().gSequenceArray;
    ASSERT_EQ(rows.size(), 4u);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::map<qint64, char> want;
        for (const auto& [m, ch] : before[r])
            if (m < 6)
                want[m] = ch;
            else if (m > 12)
                want[m - 7] = ch;
        EXPECT_EQ(columns(*rows[r]), want) << "row " << r;
    }
    EXPECT_EQ(fx.doc->undoCount(), 1);
    ASSERT_TRUE(fx.doc->myUndo());
    const SequenceArray restored = fx.doc->factorDic().gSequenceArray;
    for (size_t r = 0; r < restored.size(); ++r)
        EXPECT_EQ(columns(*restored[r]), before[r]) << "row " << r;
}
