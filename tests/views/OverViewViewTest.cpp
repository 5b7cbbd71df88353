/*
 * Checks a table whose rows are a document's sequences, painted as bars, followed by one scale
 * row. The first two tests call static helpers with plain numbers. The others share a fixture that
 * puts five sequences of ten residues into a document, lays them out in a MyView and then attaches
 * the table to both. Edits go in through the table and are checked in the document and by undoing
 * them, while painting is checked by reading back the recorded draw operations.
 */
#include "views/OverViewView.h"

#include "document/MyDocument.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

namespace {

using alxtest::row;

TEST(OverViewView, ScaleStrings) {
    // The larger figure is the highest power of ten that does not exceed L, and the smaller is a
    // tenth of it: 1234 gives 1000 and 100. Below 10 no figures are shown. At 12000 the unit has
    // changed to kbp, while 1234 still reads in bp.
    const std::pair<qint64, const char*> cases[] = {
        {0, "Scale(bp)"},
        {9, "Scale(bp)"},
        {45, "Scale(1bp/10bp)"},
        {1234, "Scale(100bp/1000bp)"},
        {12000, "Scale(1kbp/10kbp)"},
        {2000000, "Scale(100kbp/1000kbp)"},
    };
    for (auto [L, text] : cases)
        EXPECT_EQ(OverViewView::_getScaleString(L), QString::fromLatin1(text)) << L;
}

TEST(OverViewView, BarsOverRunsWithoutGaps) {
    // Six columns over 600 points make 100 points a column, so AC covers 0 to 200 and GT 400 to
    // 600. Each bar starts one point in, hence x 1 and 401 with width 199. A bar of height 6
    // centred in a row of 20 starts at y 7.
    const SequencePtr s = row("a", "AC--GT");
    const OverViewView::Bars bars = OverViewView::strokePathInRect(600, 20, *s, 6, 3);
    EXPECT_EQ(bars.span, QLineF(0, 10, 600, 10));
    ASSERT_EQ(bars.runs.size(), 2u);
    EXPECT_EQ(bars.runs[0], QRectF(1, 7, 199, 6));
    EXPECT_EQ(bars.runs[1], QRectF(401, 7, 199, 6));
    EXPECT_TRUE(OverViewView::strokePathInRect(600, 20, *row("g", "---"), 6, 3).runs.empty());
}

class OverView : public ::testing::Test {
protected:
    // The defaults are initialized before the document is built from them. The view gets the
    // shared dictionary and makes its boxes before the table is attached to it.
    void SetUp() override {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        FactorDic& d = doc->factorDic();
        for (const char* n : {"s0", "s1", "s2", "s3", "s4"})
            d.gSequenceArray.push_back(row(n, "ACGTACGTAC"));
        d.gSuperSeqArray = d.gSequenceArray;
        view.setFactorDic(doc->sharedFactorDic());
        view.makeBOXs();
        over.setFactorDic(doc.get(), &view);
    }
    // Reads the order from the document, not from the table, so a move counts only once it is
    // stored there.
    QStringList names() const {
        QStringList out;
        for (const SequencePtr& s : doc->factorDic().gSequenceArray)
            out << s->gSequenceName();
        return out;
    }
    // Paints one row into a fresh list and keeps the operations of one kind in painting order. The
    // width of 220 leaves 200 points for the columns.
    std::vector<DrawOp> rowOps(qint64 r, DrawOp::Kind kind) {
        DrawList list;
        over._strokePath(over.sequenceAt(r).get(), 220, 20, QPointF(0, 0), list);
        std::vector<DrawOp> out;
        for (const DrawOp& op : list.ops)
            if (op.kind == kind) out.push_back(op);
        return out;
    }

    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    // Declared before the view, which takes its address. The table comes last, so it is destroyed
    // before the view and document it was given.
    FixedTextMetrics metrics;
    MyView view{&metrics};
    OverViewView over;
};

TEST_F(OverView, RowsNamesAndTheScaleRow) {
    EXPECT_EQ(over.numberOfRows(), 6);
    EXPECT_EQ(over.nameAt(0), QStringLiteral("s0"));
    EXPECT_EQ(over.nameAt(5), QStringLiteral("Scale(1bp/10bp)"));
    EXPECT_FALSE(over.sequenceAt(5));
    // The scale row: two ends, the middle line, major ticks at 0 and 10, minor ticks at every column.
    DrawList list;
    over._strokePath(nullptr, 220, 20, QPointF(0, 0), list);
    EXPECT_EQ(list.ops.size(), 3u + 2u + 11u);
}

TEST_F(OverView, DragAndDropMovesRowsAsOneUndoStep) {
    // The drop position counts rows before the move. Taking out s0 and s2 leaves s1, s3, s4, and
    // position 4 stood before s4, so the pair lands in rows 2 and 3, which the result reports.
    const auto moved = over.acceptDrop({0, 2}, 4, false);
    ASSERT_TRUE(moved);
    EXPECT_EQ(names(), (QStringList{"s1", "s3", "s0", "s2", "s4"}));
    EXPECT_EQ(*moved, std::make_pair(qint64(2), qint64(3)));
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(names(), (QStringList{"s0", "s1", "s2", "s3", "s4"}));

    // Between the last sequence and the scale row: to the end.
    ASSERT_TRUE(over.acceptDrop({1}, 5, false));
    EXPECT_EQ(names(), (QStringList{"s0", "s2", "s3", "s4", "s1"}));
    // Refused: onto a row, past the scale row, the scale row alone.
    const qsizetype steps = doc->undoCount();
    EXPECT_FALSE(over.acceptDrop({0}, 2, true));
    EXPECT_FALSE(over.acceptDrop({0}, 6, false));
    EXPECT_FALSE(over.acceptDrop({5}, 1, false));
    EXPECT_EQ(doc->undoCount(), steps);
}

TEST_F(OverView, DirectionCyclesAndRenamesAreUndoSteps) {
    const SequencePtr s = over.sequenceAt(1);
    // Starts from no direction at all. The scale row, index 5, is passed along with row 1 and is
    // skipped, but a selection of nothing else is refused.
    s->gSequenceDic().direction.reset();
    std::vector<qint64> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(over.changeDirection({1, 5}));
        seen.push_back(*s->gSequenceDic().direction);
    }
    EXPECT_EQ(seen, (std::vector<qint64>{1, -1, 0}));
    EXPECT_FALSE(over.changeDirection({5}));
    ASSERT_TRUE(doc->myUndo());
    // One undo takes back only the third change, from -1 to 0.
    EXPECT_EQ(over.sequenceAt(1)->gSequenceDic().direction, -1);

    // The result is an error text, empty on success. A refused name leaves the old one in place.
    EXPECT_EQ(over.rename(0, QString()), QStringLiteral("Name!nil"));
    EXPECT_EQ(over.nameAt(0), QStringLiteral("s0"));
    EXPECT_TRUE(over.rename(0, QStringLiteral("clone")).isEmpty());
    EXPECT_EQ(over.nameAt(0), QStringLiteral("clone"));
    ASSERT_TRUE(doc->myUndo());
    EXPECT_EQ(over.nameAt(0), QStringLiteral("s0"));
}

TEST_F(OverView, BoxesAndHeads) {
    FactorDic& d = doc->factorDic();
    // W = 200 over L = 10 columns: 20 points a column.
    auto normal = alxtest::record<BoxDic>(d.gSequenceArray[0], 3, 4);
    auto bar = alxtest::record<BoxDic>(d.gSequenceArray[0], 5, 5);
    bar->Property = 4;
    d.gBoxArray = {normal, bar};
    const std::vector<DrawOp> outlines = rowOps(0, DrawOp::Outline);
    // Two run bars' outlines (one run), then the box from the start of column 3.
    ASSERT_EQ(outlines.size(), 2u);
    // Columns 3 and 4 start after two columns of 20 points, so x is 40 and the width is 2 * 20.
    EXPECT_EQ(outlines[1].x, 40);
    EXPECT_EQ(outlines[1].w, 40);
    // The bar box shows on other rows too; the normal box does not.
    EXPECT_EQ(rowOps(2, DrawOp::Outline).size(), 1u);
    const std::vector<DrawOp> fills = rowOps(2, DrawOp::Fill);
    ASSERT_FALSE(fills.empty());
    // The bar is one point wide in the middle of column 5: 4 * 20 + 10 = 90. It is the last fill
    // painted on the row.
    EXPECT_EQ(fills.back().w, 1);
    EXPECT_EQ(fills.back().x, 90);

    // A trace read forward: its colour and a head to the right.
    const SequencePtr read = d.gSequenceArray[3];
    read->gSequenceDic().waveSamples = 100;
    read->gSequenceDic().direction = 1;
    std::vector<DrawOp> heads = rowOps(3, DrawOp::Polygon);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].color, packColor(d.gFindColorF));
    // The head's first point lies at half the row height, 8 points past the right end of the
    // columns at 200. Reversed, it lies 8 points left of 0.
    EXPECT_EQ(heads[0].points[0], QPointF(208, 10));
    read->gSequenceDic().direction = -1;
    heads = rowOps(3, DrawOp::Polygon);
    EXPECT_EQ(heads[0].color, packColor(d.gFindColorR));
    EXPECT_EQ(heads[0].points[0], QPointF(-8, 10));
    // Without trace data: the document's text colour, still with its head.
    d.gSequenceArray[4]->gSequenceDic().direction = 1;
    EXPECT_EQ(rowOps(4, DrawOp::Polygon)[0].color, packColor(d.gForeColor));
}

TEST_F(OverView, WholeTableForPrinting) {
    DrawList list;
    QSizeF size;
    over.setView(220, 20, metrics, list, &size);
    // Six rows, the scale row included, each take 22 points: the row height of 20 and 2 more.
    EXPECT_EQ(size.height(), 6 * 22);
    QStringList texts;
    for (const DrawOp& op : list.ops)
        if (op.kind == DrawOp::Text) texts << op.text;
    EXPECT_EQ(texts, (QStringList{"Scale(1bp/10bp)", "s0", "s1", "s2", "s3", "s4"}));
}

} // namespace
