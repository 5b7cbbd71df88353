// Sliding and pressing of selected segments.
#include "EditingFixture.h"
#include "views/EditStep.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

using Range = std::pair<qint64, qint64>;

// Calls the inner slide directly with one segment. A negative count goes left. A segment moves as
// far as the gaps beside it allow, and moved is true even if that is less than asked: with
// "AC--GT", 5..6 and -3, two gaps are used up and GT ends at 3..4. At the outer ends of a row
// nothing blocks it; the front space changes, even to below 0, or the row grows.
TEST(Sliding, LeftRightCore) {
    struct Case {
        const char* what;
        const char* residues;
        qint64 c1, c2, n;
        bool moved;
        const char* expected;
        qint64 expectedFront;
        Range expectedRange;
    };
    const Case cases[] = {
        {"left until blocked", "AC--GT", 5, 6, -3, true, "ACGT", 0, {3, 4}},
        {"right at the row's end grows the row", "AC--GT", 5, 6, 1, true, "AC---GT", 0, {6, 7}},
        {"left at the row's start", "AC--GT", 1, 2, -1, true, "AC---GT", -1, {0, 1}},
        {"right through inner gaps keeps the rest", "A-CG--T", 3, 4, 5, true, "A---CGT", 0, {5, 6}},
        {"right at the row's start", "AC--GT", 1, 2, 2, true, "ACGT", 2, {3, 4}},
        {"blocked", "ACGT", 3, 4, -1, false, "ACGT", 0, {3, 4}},
        {"no count", "AC--GT", 5, 6, 0, false, "AC--GT", 0, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture fx;
        const SequencePtr s = fx.add(row("s", c.residues));
        fx.layout();
        // The slide writes the new columns into this record, which is checked afterwards.
        SelectionDic seg;
        seg.Sequence = s;
        seg.charNo = c.c1;
        seg.charNo2 = c.c2;
        EditStep step(fx.view);
        EXPECT_EQ(fx.keys.sliding().leftRightCore(c.n, seg, step), c.moved);
        EXPECT_EQ(step.touched(), c.moved);
        EXPECT_EQ(s->gSequence(), QByteArray(c.expected));
        EXPECT_EQ(s->gFrontSpace(), c.expectedFront);
        EXPECT_EQ(Range(seg.charNo, seg.charNo2), c.expectedRange);
        // Residues outside the segment keep their columns.
        if (c.moved && c.c2 < qint64(qstrlen(c.residues))) {
            EXPECT_EQ(s->residueAtColumn(qint64(qstrlen(c.residues))), c.residues[qstrlen(c.residues) - 1]);
        }
        step.finish();
    }
}

TEST(Sliding, SlideButtonTakesOneStepAndTheLayoutRaisesNegativeFrontSpace) {
    EditFixture fx;
    const SequencePtr s = fx.add(row("s", "AC--GT")), t = fx.add(row("t", "TTTT", 3));
    auto seg = record<SelectionDic>(s, 1, 2);
    fx.dic().gSelectedDicArray = {seg, record<SelectionDic>(t, 4, 5)};
    fx.dic().gBoxArray = {record<BoxDic>(s, 5, 6), record<BoxDic>(t, 6, 7)};
    fx.layout();
    // Filled beforehand so that the check below can see the slide empty it.
    fx.view.gSearchArray = {4};
    // Sliding changes the rows and records in place, so a plain copy would change with them.
    const FactorDic before = deepCopy(fx.dic());
    // The front space of s goes from 0 to -1 and that of t from 3 to 2; raising all rows by one
    // gives 0 and 3 again. The segment on s goes from 1..2 to 0..1 and back, while the G that
    // stood still moves from column 5 to 6.
    EXPECT_TRUE(fx.keys.sliding().slideButton(-1));
    EXPECT_EQ(fx.doc->undoCount(), 1);
    EXPECT_TRUE(fx.view.gSearchArray.empty());
    // Both segments started their rows: their front spaces went below 0, then every row moved right.
    EXPECT_EQ(s->gFrontSpace(), 0);
    EXPECT_EQ(s->gSequence(), QByteArray("AC---GT"));
    EXPECT_EQ(t->gFrontSpace(), 3);
    EXPECT_EQ(Range(seg->charNo, seg->charNo2), Range(1, 2));
    EXPECT_EQ(fx.dic().gBoxArray[0]->charNo, 6); // G and T one column further right, like everything
    EXPECT_EQ(s->residueAtColumn(6), 'G');
    fx.undoAll();
    QString why;
    EXPECT_TRUE(sameFactorDic(fx.dic(), before, &why)) << why.toStdString();
    // A slide that is blocked everywhere takes no step.
    EditFixture blocked;
    // Columns 2..3 have a residue directly on either side, so there is no gap to slide into.
    const SequencePtr b = blocked.add(row("b", "ACGT"));
    blocked.dic().gSelectedDicArray = {record<SelectionDic>(b, 2, 3)};
    blocked.layout();
    EXPECT_FALSE(blocked.keys.sliding().slideButton(-4));
    EXPECT_EQ(blocked.doc->undoCount(), 0);
    EXPECT_FALSE(blocked.doc->isDocumentEdited());
}

// Pressing squeezes out the gaps inside the selection and pushes its residues up against the next
// residue on the side of the arrow. Boxes follow their residues: in the first case G moves from
// column 14 to 12, so 14..16 becomes 12..16. An end on a gap falls back to the residue before it,
// so 10..13 becomes 10..11, where T now stands. Gaps left at the end of a row are dropped, which
// shortens it.
TEST(Sliding, Press) {
    struct Case {
        const char* what;
        const char* residues;
        qint64 front, c1, c2;
        char16_t key;
        const char* expected;
        qint64 expectedFront;
        Range expectedRange;
        std::vector<Range> boxes, expectedBoxes;
    };
    const char16_t L = LeftArrowFunctionKey, R = RightArrowFunctionKey;
    const Case cases[] = {
        {"left: inner gaps squeezed out",
         "CCCCCCCCCA-T-GCC",
         0,
         10,
         14,
         L,
         "CCCCCCCCCATG--CC",
         0,
         {10, 14},
         {{14, 16}, {10, 13}},
         {{12, 16}, {10, 11}}},
        {"left: the last residue shortens the row", "CCA-T", 0, 3, 5, L, "CCAT", 0, {3, 4}, {{5, 5}}, {{4, 4}}},
        {"left: slides over two gaps and stops", "C--AGT", 0, 4, 6, L, "CAGT", 0, {2, 4}, {}, {}},
        {"left: slides back to the row's start", "---AG", 2, 6, 7, L, "AG", 2, {3, 4}, {}, {}},
        {"right: inner gaps squeezed out, the first residue moves the front",
         "A-T-GCC",
         0,
         1,
         5,
         R,
         "ATGCC",
         2,
         {3, 5},
         {{1, 1}},
         {{3, 3}}},
        {"right: slides up to the next residue", "ACG--T", 0, 2, 3, R, "A--CGT", 0, {4, 5}, {}, {}},
        {"nothing to press", "ACGT", 0, 2, 3, L, "ACGT", 0, {2, 3}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture fx;
        const SequencePtr s = fx.add(row("s", c.residues, c.front));
        auto seg = record<SelectionDic>(s, c.c1, c.c2);
        fx.dic().gSelectedDicArray = {seg};
        for (const Range& b : c.boxes)
            fx.dic().gBoxArray.push_back(record<BoxDic>(s, b.first, b.second));
        fx.layout();
        // A press that changes neither residues nor front space must return false and take no undo
        // step.
        const bool changes = QByteArray(c.residues) != QByteArray(c.expected) || c.front != c.expectedFront;
        EXPECT_EQ(fx.keys.sliding()._press(c.key), changes);
        EXPECT_EQ(s->gSequence(), QByteArray(c.expected));
        EXPECT_EQ(s->gFrontSpace(), c.expectedFront);
        EXPECT_EQ(Range(seg->charNo, seg->charNo2), c.expectedRange);
        std::vector<Range> boxes;
        for (const BoxDicPtr& b : fx.dic().gBoxArray)
            boxes.push_back({b->charNo, b->charNo2});
        EXPECT_EQ(boxes, c.expectedBoxes);
        EXPECT_EQ(fx.doc->undoCount(), changes ? 1 : 0);
        // The cursor is off after a press, even when nothing changed.
        EXPECT_FALSE(fx.view.bCursor);
    }
}

// Goes through the key handling instead of calling _press directly: with a selection present,
// Shift and the left arrow squeeze out both gaps in one undo step.
TEST(Sliding, ShiftArrowsOnSelectionsPress) {
    EditFixture fx;
    const SequencePtr s = fx.add(row("s", "A-T-G"));
    fx.dic().gSelectedDicArray = {record<SelectionDic>(s, 1, 5)};
    fx.layout();
    fx.key(LeftArrowFunctionKey, ShiftKeyMask);
    EXPECT_EQ(s->gSequence(), QByteArray("ATG"));
    EXPECT_EQ(fx.doc->undoCount(), 1);
}

} // namespace
