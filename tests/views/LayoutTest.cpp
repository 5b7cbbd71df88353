/*
 * Checks how MyView breaks sequence rows into blocks of columns and how points on the drawing map
 * back to rows and columns. The tests fill the document behind a ViewFixture, call layout so that
 * the view builds its blocks, then compare block membership, placement, frame size and hit tests
 * with worked-out values. Blocks hold 50 columns unless gCharPerLine is set, a row's first residue
 * stands in the column after its front space, and y grows upward, so block 0 has the highest y.
 * Two tests use seeded random documents to compare results with a rule or a plain walk.
 */
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace alxtest;

namespace {

// Blocks holding the row, by index.
std::vector<qsizetype> blocksOf(const MyView& v, const SequencePtr& s) {
    std::vector<qsizetype> out;
    // A negative indexInBlock means that the row has no place in block b, so the result lists the
    // row's blocks in ascending order and is empty for a row shown nowhere.
    for (qsizetype b = 0; b < v.gDrawBoxArray().size(); ++b)
        if (v.gDrawBoxArray().indexInBlock(b, v.gDrawBoxArray().rowOf(s.get())) >= 0) out.push_back(b);
    return out;
}

} // namespace

TEST(Layout, BlockCountFollowsTheWidestRow) {
    struct Case {
        qint64 width;
        // The width divided by 50, rounded up: 50 columns still fit one block, and column 51 opens
        // the second.
        qsizetype blocks;
    } cases[] = {{1, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}};
    for (const Case& c : cases) {
        ViewFixture fx;
        fx.add(row("a", residues(c.width).constData()));
        fx.layout();
        EXPECT_EQ(fx.view.gDrawBoxArray().size(), c.blocks) << c.width;
        EXPECT_EQ(fx.view.gSeqLenMax(), c.width);
    }
}

TEST(Layout, RowsBelongToTheBlocksOfTheirResidues) {
    ViewFixture fx;
    // Ten residues after a front space of 120 fill columns 121..130, which lie in block 2 (columns
    // 101..150) and leave blocks 0 and 1 without this row.
    const SequencePtr late = row("late", residues(10).constData(), 120);
    const SequencePtr full = row("full", residues(100).constData());
    const SequencePtr empty0 = row("empty0", "");
    const SequencePtr empty70 = row("empty70", "", 70);
    const SequencePtr empty100 = row("empty100", "", 100);
    for (const auto& s : {late, full, empty0, empty70, empty100})
        fx.add(s);
    fx.layout();
    EXPECT_EQ(blocksOf(fx.view, late), (std::vector<qsizetype>{2}));
    EXPECT_EQ(blocksOf(fx.view, full), (std::vector<qsizetype>{0, 1}));
    // A row without residues belongs to a block only when its front space falls strictly between
    // the block's borders: 70 lies between 50 and 100, while 0 and 100 are borders themselves.
    EXPECT_TRUE(blocksOf(fx.view, empty0).empty());
    EXPECT_EQ(blocksOf(fx.view, empty70), (std::vector<qsizetype>{1}));
    EXPECT_TRUE(blocksOf(fx.view, empty100).empty());
    // seqArray keeps the shown order within a block.
    const SequenceArray block1 = fx.view.gDrawBoxArray().seqArray(1);
    ASSERT_EQ(block1.size(), 2u);
    EXPECT_EQ(block1[0], full);
    EXPECT_EQ(block1[1], empty70);
    // The index counts the rows present in the block, not the rows of the document: empty70 was
    // added fourth but is second here, after full.
    EXPECT_EQ(fx.view.gDrawBoxArray().indexInBlock(1, fx.view.gDrawBoxArray().rowOf(empty70.get())), 1);
}

TEST(Layout, VerticalPlacementAndFrame) {
    ViewFixture fx;
    fx.dic->gLineHeight = 15;
    fx.dic->gVMargin = 10;
    fx.dic->gBoxMargin = 1;
    fx.add(row("a", residues(100).constData()));
    fx.add(row("b", residues(100).constData()));
    fx.add(row("c", residues(50).constData()));
    fx.layout();
    const DrawBoxArray& blocks = fx.view.gDrawBoxArray();
    ASSERT_EQ(blocks.size(), 2);
    // Placement starts at the bottom with the last block: 10 for the margin plus one empty line of
    // 15 gives 25.
    EXPECT_EQ(blocks[1].y, 25);
    // Two rows and the one-line box margin: (2 + 1) * 15. Row c ends at column 50 and takes no
    // line in this block.
    EXPECT_EQ(blocks[1].deltaY, 45);
    // Block 0 stands on top of block 1, at 25 + 45, and its three rows and margin line make a
    // deltaY of 4 * 15 = 60.
    EXPECT_EQ(blocks[0].y, 70);
    EXPECT_EQ(blocks[0].deltaY, 60);
    // Both deltaY values, the lowest block's y and the top margin: 45 + 60 + 25 + 10.
    EXPECT_EQ(fx.view.frameSize().height(), 140);
    // Width: margins, names (1 char of 7 points), residues, the right number column (3 digits).
    EXPECT_EQ(fx.view.frameSize().width(), 2 * 10 + 50 * 10 + 10 + 7 + (10 + 3 * 7));
}

TEST(Layout, NumberColumnsAndNameWidth) {
    ViewFixture fx;
    fx.add(row("neg", residues(30).constData(), 0, -50));
    fx.layout();
    // 500 is ten times the size of the start number -50, so its three digits leave a place for the
    // minus sign.
    EXPECT_EQ(fx.view.gSeqNumMax(), 500);
    EXPECT_EQ(fx.view.gLogSeqNumMax(), 3);

    // The view gets the address of these metrics, so they are declared before fy and are destroyed
    // after it.
    FixedTextMetrics wide(9.4, 14.0);
    ViewFixture fy;
    fy.view.setTextMetrics(&wide);
    fy.add(row("four", "ACGT"));
    fy.layout();
    EXPECT_EQ(fy.view.gNameLenMax(), 37); // 37.6 truncated
}

TEST(Layout, NoShownRowsKeepsTheFrame) {
    ViewFixture fx;
    fx.add(row("a", residues(120).constData()));
    fx.layout();
    const QSizeF before = fx.view.frameSize();
    // With no shown rows there is no width or height to derive. makeBOXs then leaves a single
    // block of zero rows, in place of the three for 120 columns, and the old frame.
    fx.dic->gSequenceArray.clear();
    fx.view.makeBOXs();
    EXPECT_EQ(fx.view.gDrawBoxArray().size(), 1);
    EXPECT_EQ(fx.view.gDrawBoxArray()[0].rows, 0);
    EXPECT_EQ(fx.view.frameSize(), before);
}

TEST(Layout, ValuesBelowOneAreReadAsOne) {
    for (qint64 bad : {0, -5}) {
        ViewFixture fx;
        fx.dic->gCharPerLine = bad;
        fx.dic->gLineHeight = bad;
        fx.dic->gCharSpace = bad;
        fx.add(row("a", "ACGTACGT"));
        fx.layout();
        EXPECT_EQ(fx.view.gCharPerLine, 1);
        // One column per line gives each of the eight residues a block of its own.
        EXPECT_EQ(fx.view.gDrawBoxArray().size(), 8);
        qint64 n = -1;
        // The geometry has to stay usable with spacing and line height of one: the point drawn for
        // column 3 must still find a row.
        EXPECT_TRUE(fx.view.getSeqAndNumber(fx.view.getPointOf(fx.dic->gSequenceArray[0].get(), 3), &n));
        EXPECT_EQ(fx.dic->gCharPerLine, bad); // the document keeps its value
    }
}

TEST(Geometry, HitTestCases) {
    ViewFixture fx;
    fx.dic->bRightNumber = true;
    const SequencePtr a = row("a", residues(100).constData());
    const SequencePtr late = row("late", residues(20).constData(), 12);
    fx.add(a);
    fx.add(late);
    fx.layout();
    const MyView& v = fx.view;
    // A height within the row of late in block 0. Column 1 lies in its front space, but the block
    // also holds columns 13..32, so the row has a line there.
    const double midRow = double(v._getYatOtherBoxOf(late.get(), 1, 0)) + 7;
    qint64 n = -1;

    EXPECT_EQ(v.getSeqAndNumber(QPointF(12, midRow), &n), late); // on the name
    EXPECT_EQ(n, 0);
    // Column 5 lies in the front space, so the hit is moved to 12, the cursor place just before
    // the first residue in column 13.
    EXPECT_EQ(v.getSeqAndNumber(QPointF(double(v._getXofCharNo(5)) + 2, midRow), &n), late); // before its residues
    EXPECT_EQ(n, 12);
    EXPECT_EQ(v.getSeqAndNumber(QPointF(double(v._getXofCharNo(20)) + 2, midRow), &n), late);
    EXPECT_EQ(n, 20);

    // A value no hit would give, so the check below shows that a miss leaves the caller's number
    // alone.
    n = -7;
    const double between = double(v.gDrawBoxArray()[0].y) - 7; // the empty row between the blocks
    EXPECT_EQ(v.getSeqAndNumber(QPointF(double(v._getXofCharNo(5)), between), &n), nullptr);
    // Fifteen points past the 50 cells of 10 points each, which is in the right number column and
    // not over a residue.
    const double rightNumber = double(v._getXofMargin()) + 50 * 10 + 15;
    EXPECT_EQ(v.getSeqAndNumber(QPointF(rightNumber, midRow), &n), nullptr);
    EXPECT_EQ(n, -7); // not written

    // The cursor point before a block's first cell reports the column before it.
    const QPointF before51 = v.getPointOf(a.get(), 51);
    EXPECT_EQ(v.getSeqAndNumber(before51, &n), a);
    EXPECT_EQ(n, 50);
    // Column 51 sits where column 1 does, one block lower.
    EXPECT_EQ(before51.x(), v.getPointOf(a.get(), 1).x());
    EXPECT_LT(before51.y(), v.getPointOf(a.get(), 1).y());
    // The last argument counts blocks downward: -1 from column 51 is the block above, which holds
    // column 1.
    EXPECT_EQ(v._getYatOtherBoxOf(a.get(), 51, -1), qint64(v.getPointOf(a.get(), 1).y()));
    EXPECT_EQ(v._getYatOtherBoxOf(a.get(), 51, 1), 0); // no block below
}

// Wherever the cursor stands, hit-testing its drawn point gives its column back.
TEST(Geometry, CursorPointHitTestsToItsColumn) {
    // The fixed seed repeats the same documents from run to run, so a failing document number can
    // be looked at again.
    std::mt19937 rng(7);
    for (int doc = 0; doc < 30; ++doc) {
        ViewFixture fx;
        fx.dic->gCharPerLine = 1 + qint64(rng() % 20);
        fx.dic->gCharSpace = 1 + qint64(rng() % 12);
        fx.dic->bLeftNumber = rng() % 2;
        const int rows = 1 + int(rng() % 5);
        for (int r = 0; r < rows; ++r)
            fx.add(row("r", residues(1 + qint64(rng() % 60)).constData(), qint64(rng() % 30), 1));
        fx.layout();
        MyView& v = fx.view;
        for (const SequencePtr& s : fx.dic->gSequenceArray) {
            const qint64 f = s->gFrontSpace(), L = s->gSequence().size();
            // n is the column the cursor stands after, from f, before the first residue, to f + L,
            // after the last one.
            for (qint64 n = f; n <= f + L; ++n) {
                // The cursor after column n is normally drawn at the start of cell n + 1. After
                // the last residue there is no such cell, so the point is one cell width right of
                // the start of column n. With f = 3 and L = 4, n = 3..6 use columns 4..7, and n =
                // 7 uses column 7 moved by gCharSpace.
                v.gCursorPoint =
                    n == f + L ? v.getPointOf(s.get(), n) + QPointF(v.gCharSpace, 0) : v.getPointOf(s.get(), n + 1);
                qint64 got = -1;
                ASSERT_EQ(v.getSeqAndNumber(v.gCursorPoint, &got), s) << "doc " << doc << " column " << n;
                ASSERT_EQ(got, n) << "doc " << doc << " cpl " << v.gCharPerLine;
                // placeCursor keeps a cursor where it is.
                const QPointF before = v.gCursorPoint;
                v.placeCursor();
                ASSERT_EQ(v.gCursorPoint, before);
            }
        }
    }
}

TEST(Layout, FrontSpaceCleaningKeepsColumnsWithinTheBlock) {
    struct Case {
        // recordShift is the distance the rows move, such as 20 - 120 = -100; boxes and search
        // hits must move by the same amount to stay on their residues.
        qint64 front1, front2, expect1, expect2, recordShift;
    } cases[] = {
        {120, 130, 20, 30, -100}, // two whole blocks of common space go
        {30, 40, 30, 40, 0},      // less than a block stays
        {-3, 5, 0, 8, 3},         // a negative front space pushes everything right
    };
    for (const Case& c : cases) {
        ViewFixture fx;
        const SequencePtr a = row("a", "ACGT", c.front1), b = row("b", "ACGT", c.front2);
        fx.add(a);
        fx.add(b);
        // This row is put into gSuperSeqArray alone, so the check on it shows that rows outside
        // the shown array move too and stay aligned with the others.
        const SequencePtr hidden = row("h", "ACGT", c.front2);
        fx.dic->gSuperSeqArray.push_back(hidden);
        auto box = std::make_shared<BoxDic>();
        box->Sequence = b;
        box->charNo = c.front2 + 1;
        box->charNo2 = c.front2 + 3;
        fx.dic->gBoxArray.push_back(box);
        // A record whose columns are left at their defaults stands for the name. It has to be
        // passed over by the shift, because moved columns would no longer read as a name record.
        auto name = std::make_shared<SelectionDic>();
        name->Sequence = a;
        fx.dic->gSelectedDicArray.push_back(name);
        fx.layout();
        fx.view.gSearchArray = {c.front2 + 1};
        fx.view.FrontSpaceCleaning();
        EXPECT_EQ(a->gFrontSpace(), c.expect1);
        EXPECT_EQ(b->gFrontSpace(), c.expect2);
        EXPECT_EQ(hidden->gFrontSpace(), c.expect2);
        EXPECT_EQ(box->charNo, c.front2 + 1 + c.recordShift);
        EXPECT_EQ(box->charNo2, c.front2 + 3 + c.recordShift);
        EXPECT_TRUE(name->isNameRecord());
        EXPECT_EQ(fx.view.gSearchArray.front(), c.front2 + 1 + c.recordShift);
    }
}

TEST(Layout, EmptyShownRowsLeaveOnlyTheShownArray) {
    ViewFixture fx;
    const SequencePtr a = row("a", "ACGT"), empty = row("e", "");
    fx.add(a);
    fx.add(empty);
    fx.layout();
    // finishEdit drops the row without residues from the shown array, while gSuperSeqArray still
    // holds both rows.
    fx.view.finishEdit();
    EXPECT_EQ(fx.dic->gSequenceArray, (SequenceArray{a}));
    EXPECT_EQ(fx.dic->gSuperSeqArray.size(), 2u);
}

TEST(Layout, StaysSmallOnAWideAlignment) {
    ViewFixture fx;
    const QByteArray wide = residues(50000);
    for (int r = 0; r < 200; ++r)
        fx.add(row("r", wide.constData()));
    fx.layout();
    EXPECT_EQ(fx.view.gDrawBoxArray().size(), 1000);
    // The limit is 1,000,000 bytes for 10 million cells. The 1000 blocks of 200 rows make 200,000
    // entries, so even an eight-byte pointer for each row in each block would exceed it.
    EXPECT_LT(fx.view.gDrawBoxArray().memoryBytes(), size_t(200 * 50000) / 10);
}

TEST(Geometry, BoxesAtAColumnAndRowsByName) {
    ViewFixture fx;
    const SequencePtr a = row("same", "ACGTACGT"), b = row("same", "ACGTACGT");
    fx.add(a);
    fx.add(b);
    auto box1 = std::make_shared<BoxDic>(), box2 = std::make_shared<BoxDic>();
    box1->Sequence = a;
    box1->charNo = 2;
    box1->charNo2 = 4;
    box2->Sequence = b;
    box2->charNo = 4;
    box2->charNo2 = 6;
    fx.dic->gBoxArray = {box1, box2};
    fx.layout();
    // Both ends of a box count as covered: column 4 is the last of box1 and the first of box2.
    // Column 7 is just past both.
    EXPECT_EQ(fx.view._getBoxArray(4), (BoxDicArray{box1, box2}));
    EXPECT_EQ(fx.view._getBoxArray(5), (BoxDicArray{box2}));
    EXPECT_TRUE(fx.view._getBoxArray(7).empty());
    // Two rows share this name, and the first in shown order is returned.
    EXPECT_EQ(fx.view.sequenceOfName(QStringLiteral("same")), a);
    EXPECT_EQ(fx.view.sequenceOfName(QStringLiteral("none")), nullptr);
}

TEST(Geometry, SelectAllIsEnabledByModeCursorAndSelections) {
    ViewFixture fx;
    fx.add(row("a", "ACGT"));
    fx.layout();
    MyView& v = fx.view;
    EXPECT_FALSE(v.validateMenuItem(QStringLiteral("selectAll:")));
    v.bCursor = true;
    EXPECT_TRUE(v.validateMenuItem(QStringLiteral("selectAll:")));
    // Box mode turns selectAll: off although the cursor is still on, while copy: stays available.
    v.gTheMode = TheModeBox;
    EXPECT_FALSE(v.validateMenuItem(QStringLiteral("selectAll:")));
    EXPECT_TRUE(v.validateMenuItem(QStringLiteral("copy:")));
    v.gTheMode = TheModeText;
    // With the cursor off again, the selection record added next is the only thing that can enable
    // the item.
    v.bCursor = false;
    auto sel = std::make_shared<SelectionDic>();
    sel->Sequence = fx.dic->gSequenceArray[0];
    fx.dic->gSelectedDicArray.push_back(sel);
    EXPECT_TRUE(v.validateMenuItem(QStringLiteral("selectAll:")));
}

// Blocks that overlap (a negative box margin) are found run by run: the same blocks as a walk over all of them.
TEST(Layout, OverlappingBlocksAreFoundAsByAWalk) {
    std::mt19937 random(7);
    for (qint64 margin : {-1, -3, -40}) {
        ViewFixture fx;
        // Short blocks make many of them, and the negative margins of 1, 3 and 40 lines push
        // neighbours into each other, so one height can lie in several blocks.
        fx.dic->gCharPerLine = 10;
        fx.dic->gBoxMargin = margin;
        for (int r = 0; r < 12; ++r)
            fx.add(row("r", residues(5 + qint64(random() % 120)).constData(), qint64(random() % 60)));
        fx.layout();
        const DrawBoxArray& blocks = fx.view.gDrawBoxArray();
        const double lh = double(fx.view.gLineHeight);
        double low = 0, high = 0;
        for (qsizetype b = 0; b < blocks.size(); ++b) {
            // The blocks' real extent is measured, since negative margins can place a block below
            // zero. The heights tried then reach 20 points beyond either end and include misses.
            low = std::min(low, double(blocks[b].y));
            high = std::max(high, double(blocks[b].y + blocks[b].rows * fx.view.gLineHeight));
        }
        for (int i = 0; i < 300; ++i) {
            const double y = low - 20 + double(random() % qint64(high - low + 40)) + 0.5 * double(random() % 2);
            // The expected block is the one with the lowest index whose band holds y. The bottom
            // edge belongs to the band and the top edge does not; -1 means no block.
            qsizetype walked = -1;
            for (qsizetype b = 0; b < blocks.size() && walked < 0; ++b)
                if (double(blocks[b].y) <= y && y < double(blocks[b].y) + double(blocks[b].rows) * lh) walked = b;
            EXPECT_EQ(fx.view.blockAtY(y), walked) << margin << " " << y;

            const double a0 = y, a1 = y + double(random() % 200);
            // A last below first is the empty range expected when no block meets the interval.
            qint64 first = -1, last = -2;
            auto inside = [&](double v) { return a0 < v && v < a1; };
            for (qsizetype b = 0; b < blocks.size(); ++b) {
                const double bottom = double(blocks[b].y), top = bottom + double(blocks[b].rows) * lh;
                // A block meets the interval when one of its edges lies strictly inside or when it
                // covers the whole interval. For 100..150, a block from 150 to 180 only touches it
                // and is skipped. When a0 equals a1 no edge can be inside, so only the covering
                // test can match.
                if (!(inside(bottom) || inside(top) || (bottom <= a0 && top >= a1))) continue;
                if (first < 0) first = b;
                last = b;
            }
            // Only the first and last meeting blocks are compared; with overlaps, a block between
            // them need not meet the interval itself.
            EXPECT_EQ(blocks.blocksMeeting(a0, a1), (std::pair<qint64, qint64>{first, last})) << margin << " " << a0;
        }
    }
}
