/*
 * Checks how boxes are drawn and how their records are kept in order. The drawing tests put boxes
 * into the document, call layout(), render into a DrawList and compare the recorded operations
 * with positions taken from _getXofCharNo(). The others call the view directly to test stacking
 * levels, identity texts, moving a box to another row and the removal of boxes that lie off their
 * residues. Layout has to come after the rows and boxes are in place, because the expected
 * coordinates are read from the laid-out blocks.
 */
#include "views/AlignmentRenderer.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// Sets Property outright; the stacking test builds one record without this helper precisely to
// have none.
BoxDicPtr box(const SequencePtr& s, qint64 c1, qint64 c2, qint64 property, const char* comment = nullptr) {
    auto b = record<BoxDic>(s, c1, c2);
    b->Property = property;
    if (comment) b->Comment = QString::fromLatin1(comment);
    return b;
}

// The rectangle reaches 100 points beyond the frame on each side, so operations at the edges are
// not left out for lying outside it.
DrawList mainPass(const MyView& v) {
    AlignmentRenderer r(v);
    DrawList list;
    r._drawBox(false, QRectF(QPointF(-100, -100), v.frameSize() + QSizeF(200, 200)), list);
    return list;
}

// The result points into list.ops, so the list must outlive it and stay unchanged. That is why
// callers keep the DrawList in a named variable.
std::vector<const DrawOp*> opsOf(const DrawList& list, DrawOp::Kind kind) {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : list.ops)
        if (op.kind == kind) out.push_back(&op);
    return out;
}

// A block with "y" 100 and four rows of 15 points, 50 columns per line.
struct BoxFixture : ViewFixture {
    // At 50 columns per line, a width of 50 gives one block and 100 gives two.
    BoxFixture(qint64 width = 100) {
        dic->gVMargin = 85;
        dic->gLineHeight = 15;
        for (int i = 0; i < 4; ++i)
            add(row("r", residues(width).constData()));
    }
};

} // namespace

TEST(Boxes, ForwardArrowAboveItsBlock) {
    BoxFixture fx(50);
    fx.dic->gBoxArray.push_back(box(fx.dic->gSequenceArray[1], 11, 30, 1));
    fx.layout();
    fx.view.tidyDocument();
    ASSERT_EQ(fx.view.gDrawBoxArray()[0].y, 100);
    const DrawList drawn = mainPass(fx.view);
    const auto lines = opsOf(drawn, DrawOp::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    const MyView& v = fx.view;
    const double L11 = double(v._getXofCharNo(11)), L30 = double(v._getXofCharNo(30));
    // The four rows fill y 100 to 160 and y grows upwards, so the shaft at 163 runs 3 points above
    // them. A cell is 10 wide: the tip stops 4 points short of the right edge of column 30, and
    // the head reaches back to 11 points short of it.
    const std::vector<QPointF> want{{L11, 163}, {L30 + 10 - 4, 163}, {L30 + 10 - 11, 167}, {L30 + 10 - 11, 162}};
    EXPECT_EQ(lines[0]->points, want);
    EXPECT_EQ(lines[0]->lineWidth, 3);
}

TEST(Boxes, StackLevels) {
    for (bool stacking : {true, false}) {
        BoxFixture fx(100);
        fx.dic->bStackArrow = stacking;
        const SequencePtr s = fx.dic->gSequenceArray[0];
        // Lengths are 20, 16 and 16 columns. The two arrows of property 1 overlap in columns
        // 25..30, which forces one of them up a level.
        const BoxDicPtr longer = box(s, 11, 30, 1), shorter = box(s, 25, 40, 1), below = box(s, 20, 35, 2);
        const BoxDicPtr plain = record<BoxDic>(s, 12, 14); // no Property
        fx.dic->gBoxArray = {longer, shorter, below, plain};
        fx.layout();
        fx.view.sortDicArrayByLength();
        // Shortest first: 3, 16, 16, 20 columns. The two of equal length keep the order they had.
        EXPECT_EQ(fx.dic->gBoxArray, (BoxDicArray{plain, shorter, below, longer}));
        // Works on the sorted array, so the shorter arrow takes level 0 and the longer one that
        // overlaps it gets 1. Without stacking both stay at 0.
        fx.view._setStackNumberOfDic();
        EXPECT_EQ(shorter->StackNumber, 0);
        EXPECT_EQ(longer->StackNumber, stacking ? 1 : 0);
        EXPECT_EQ(below->StackNumber, 0); // the space below is counted apart
        // Stacking also fills in a missing Property with 0; with stacking off the record is left
        // as it was.
        EXPECT_EQ(plain->Property, stacking ? std::optional<qint64>(0) : std::nullopt);
    }
}

TEST(Boxes, PartsAcrossBlocks) {
    BoxFixture fx(100);
    const SequencePtr s = fx.dic->gSequenceArray[2];
    // Columns 45..60 cross the block boundary after 50, so the box is drawn as 45..50 in block 0
    // and as positions 1..10 of block 1.
    fx.dic->gBoxArray.push_back(box(s, 45, 60, 0));
    fx.dic->bHideBoxLock = true;
    fx.layout();
    const MyView& v = fx.view;
    const DrawList drawn = mainPass(v);
    const auto rects = opsOf(drawn, DrawOp::Outline);
    ASSERT_EQ(rects.size(), 2u);
    const double L45 = double(v._getXofCharNo(45)), L50 = double(v._getXofCharNo(50)), L1 = double(v._getXofCharNo(1));
    const double L10 = double(v._getXofCharNo(10));
    // The first part is drawn one point inside its cells at both ends, while the second part uses
    // the full cell edges.
    EXPECT_EQ(rects[0]->x, L45 + 1);
    EXPECT_EQ(rects[0]->x + rects[0]->w, L50 + 10 - 1); // one point short of the block's right edge
    EXPECT_EQ(rects[0]->y, double(v.gDrawBoxArray()[0].y));
    EXPECT_EQ(rects[1]->x, L1);
    EXPECT_EQ(rects[1]->x + rects[1]->w, L10 + 10);
    EXPECT_EQ(rects[1]->y, double(v.gDrawBoxArray()[1].y));
    // The height covers all four rows of the block, not just the row the box belongs to.
    EXPECT_EQ(rects[1]->h, 4 * 15);
}

TEST(Boxes, VerticalBarAtTheMiddleColumnEvenAtABlockEnd) {
    BoxFixture fx(100);
    fx.dic->bHideBoxLock = true;
    fx.dic->gBoxArray.push_back(box(fx.dic->gSequenceArray[0], 49, 51, 4)); // middle column 50 ends block 0
    fx.layout();
    const DrawList drawn = mainPass(fx.view);
    const auto rects = opsOf(drawn, DrawOp::Outline);
    ASSERT_EQ(rects.size(), 1u);
    // The middle of 49..51 is 50. The bar is 2 wide and starts 1 point before the right edge of
    // that cell, so it straddles the edge. It belongs to block 0 alone, and the part of the box in
    // block 1 adds no second bar.
    EXPECT_EQ(rects[0]->x, double(fx.view._getXofCharNo(50)) + 10 - 1);
    EXPECT_EQ(rects[0]->w, 2);
    EXPECT_EQ(rects[0]->y, double(fx.view.gDrawBoxArray()[0].y));
}

TEST(Boxes, CommentPlacement) {
    // Characters are spread from the first to the last column: three over 1..5 are 2 apart, giving
    // 1, 3 and 5. A leading blank uses up a column and draws nothing, so in " ab" the two letters
    // spread over 2..5.
    struct Case {
        const char* comment;
        qint64 c1, c2;
        std::vector<qint64> columns; // the column each character is centred in
    } cases[] = {
        {"abc", 1, 5, {1, 3, 5}},
        {"abcdefghijkl", 1, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {" ab", 1, 5, {2, 5}},
    };
    for (const Case& c : cases) {
        BoxFixture fx(100);
        auto b = box(fx.dic->gSequenceArray[0], c.c1, c.c2, 0, c.comment);
        b->CommentFit = 3;
        fx.dic->gBoxArray.push_back(b);
        fx.layout();
        const DrawList drawn = mainPass(fx.view);
        const auto texts = opsOf(drawn, DrawOp::Text);
        // One text operation per visible character. The check is fatal because the loop indexes
        // columns by the same count.
        ASSERT_EQ(texts.size(), c.columns.size()) << c.comment;
        for (size_t i = 0; i < texts.size(); ++i) {
            // Comparing centres keeps the check independent of the character's own width; cell + 5
            // is the middle of a 10 point cell.
            const double centre = texts[i]->x + texts[i]->w / 2;
            const double cell = double(fx.view._getXofCharNo(c.columns[i]));
            EXPECT_DOUBLE_EQ(centre, cell + 5) << c.comment << " character " << i;
            EXPECT_EQ(texts[i]->y, double(fx.view.gDrawBoxArray()[0].y) + 60) << "on top of the block";
        }
    }
    // A line break is drawn as a blank, centred over the box.
    BoxFixture fx(100);
    fx.dic->gBoxArray.push_back(box(fx.dic->gSequenceArray[0], 11, 20, 0, "two\nlines"));
    fx.layout();
    const DrawList drawn = mainPass(fx.view);
    const auto texts = opsOf(drawn, DrawOp::Text);
    // Without CommentFit the whole comment is a single text operation.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, QStringLiteral("two lines"));
    EXPECT_DOUBLE_EQ(texts[0]->x + texts[0]->w / 2, double(fx.view._getXofCharNo(16)) - 1); // between 15 and 16
}

TEST(Boxes, IdentityReport) {
    ViewFixture fx;
    const SequencePtr first = row("first", "A-G"), other = row("other", "A-T");
    fx.add(first);
    fx.add(other);
    fx.layout();
    qint64 m = 0, n = 0;
    // Column 2 is a gap in both rows and is not counted, which leaves two pairs: A with A matches,
    // G with T does not. So m is 1, n is 2 and the result is 50.
    EXPECT_DOUBLE_EQ(fx.view.floatBoxIdentityFrom(1, 3, *other, &m, &n), 50.0);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(fx.view.boxIdentityFrom(1, 3, *other), QStringLiteral("50.0% (1/2)"));
    EXPECT_EQ(fx.view.boxIdentityFrom(1, 3, *first), QStringLiteral("100.0% (2/2)"));
    // Without a row argument the report has a line for each row, the first one included. The
    // numbers in brackets count residues, not columns: column 3 is residue 2 because of the gap.
    EXPECT_EQ(fx.view.boxIdentityFrom(1, 3),
              QStringLiteral("first\t(1~2) = 100.0% (2/2)\nother\t(1~2) = 50.0% (1/2)\n"));
}

TEST(Boxes, RebindingToAnotherRow) {
    ViewFixture fx;
    const SequencePtr from = row("from", residues(100).constData());
    const SequencePtr mid = row("mid", residues(21).constData(), 9);    // columns 10..30
    const SequencePtr late = row("late", residues(41).constData(), 49); // columns 50..90
    fx.add(from);
    fx.add(mid);
    fx.add(late);
    fx.layout();
    auto b = record<BoxDic>(from, 5, 40);
    fx.dic->gBoxArray = {b};
    qint64 p1 = 5, p2 = 40;
    // p1 and p2 go in as the current columns and come back clamped along with the record: 5..40
    // cut to 10..30.
    fx.view.changeSeqOfBox(QStringLiteral("from"), QStringLiteral("mid"), &p1, &p2, b);
    EXPECT_EQ(b->Sequence, mid);
    EXPECT_EQ(std::make_pair(p1, p2), std::make_pair(qint64(10), qint64(30)));
    EXPECT_EQ(std::make_pair(b->charNo, b->charNo2), std::make_pair(qint64(10), qint64(30)));
    fx.view.changeSeqOfBox(QStringLiteral("mid"), QStringLiteral("late"), &p1, &p2, b);
    // Columns 10..30 end before the new row begins at 50, so the box leaves the array. The test's
    // own pointer keeps the record alive for the next call.
    EXPECT_TRUE(fx.dic->gBoxArray.empty());
    fx.dic->gBoxArray = {b};
    // An empty name as the target also removes the box.
    fx.view.changeSeqOfBox(QStringLiteral("mid"), QString(), &p1, &p2, b);
    EXPECT_TRUE(fx.dic->gBoxArray.empty());
}

// Boxes off their residues go at the end of an edit; drawing leaves the document alone.
TEST(Boxes, BoxesOffTheirResiduesGoWithTheEditNotThePaint) {
    ViewFixture fx;
    const SequencePtr s = row("s", "ACGTACGT");
    fx.add(s);
    // The row has eight residues, so 9..12 lies wholly past its end and 2..4 within it.
    const BoxDicPtr off = record<BoxDic>(s, 9, 12), on = record<BoxDic>(s, 2, 4);
    fx.dic->gBoxArray = {off, on};
    fx.layout();
    AlignmentRenderer r(fx.view);
    DrawList list;
    r.renderBase(QRectF(QPointF(0, 0), fx.view.frameSize()), list);
    r.renderOverlays(QRectF(QPointF(0, 0), fx.view.frameSize()), list);
    // Both drawing passes have run by now. Dropping the box there would change the document
    // without an edit.
    EXPECT_EQ(fx.dic->gBoxArray.size(), 2u);
    fx.view.finishEdit();
    EXPECT_EQ(fx.dic->gBoxArray, (BoxDicArray{on}));
}
