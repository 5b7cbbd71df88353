#include "views/DotBlotPlot.h"

#include <gtest/gtest.h>

namespace {

TEST(DotBlotZoom, DragsSnapToCellsAndStayInsideTheStrings) {
    DotBlotZoom zoom;
    zoom.setCurrent(100, 100, {1, 10}, {1, 20}, 10, 20); // cells of 10 x 5 points
    // A drag of less than one cell still selects one cell.
    zoom.mouseDown(QPointF(31, 97));
    zoom.mouseDragged(QPointF(33, 96), false);
    zoom.mouseUp(false);
    EXPECT_EQ(zoom.rangeX(), (DotRange{4, 1}));
    EXPECT_EQ(zoom.rangeY(), (DotRange{1, 1})); // y up: the top row is Y's first residue
    // A double click shows the whole strings again.
    zoom.mouseDown(QPointF(5, 5));
    zoom.mouseUp(true);
    EXPECT_EQ(zoom.rangeX(), (DotRange{1, 10}));
    EXPECT_EQ(zoom.rangeY(), (DotRange{1, 20}));
    // A drag past the view's edge is clamped: the range ends with the string.
    zoom.mouseDown(QPointF(55, 50));
    zoom.mouseDragged(QPointF(500, -40), false);
    zoom.mouseUp(false);
    EXPECT_EQ(zoom.rangeX().location + zoom.rangeX().length - 1, 10);
    EXPECT_GE(zoom.rangeY().location, 1);
    EXPECT_LE(zoom.rangeY().location + zoom.rangeY().length - 1, 20);
    // A click without a drag leaves the ranges as they are.
    const DotRange x = zoom.rangeX(), y = zoom.rangeY();
    zoom.mouseDown(QPointF(10, 10));
    zoom.mouseUp(false);
    EXPECT_EQ(zoom.rangeX(), x);
    EXPECT_EQ(zoom.rangeY(), y);
}

TEST(DotBlotZoom, RangesClampAndEmptyRowsDrawNothing) {
    const std::vector<std::pair<DotRange, DotRange>> cases = {
        {{0, 5}, {1, 5}}, {{8, 5}, {6, 5}}, {{3, 0}, {3, 1}}, {{-4, 100}, {1, 10}}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(in.clampedTo(10), out) << in.location << " " << in.length;
    EXPECT_EQ((DotRange{1, 5}).clampedTo(0), (DotRange{1, 0}));

    // An empty row: an empty scale, no division by zero, nothing drawn.
    const DotBlotScale empty = DotBlotScale::make(290, 290, 0, 12, {1, 0}, {1, 12});
    EXPECT_TRUE(empty.empty());
    std::vector<quint32> pixels(290 * 290, 0);
    DotBlotPlot::drawLines(empty, {{0, 0, 3}}, 4, false, 0xffff0000u, pixels.data(), 290, 290, 290);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](quint32 p) { return p == 0; }));
    DotList none;
    EXPECT_TRUE(DotBlotPlot::cells(empty, none, "", "ACGT", 4, false, false).empty());
    DotBlotZoom zoom;
    zoom.setCurrent(290, 290, {1, 0}, {1, 12}, 0, 12);
    zoom.mouseDown(QPointF(10, 10));
    zoom.mouseDragged(QPointF(50, 50), false);
    zoom.mouseUp(false);
    EXPECT_EQ(zoom.rangeX().length, 0);
}

TEST(DotBlotPlot, LinesRunTopLeftToBottomRightAndComplementsTheOtherWay) {
    EXPECT_FALSE(DotBlotScale::make(100, 100, 50, 50, {1, 50}, {1, 50}).lineMode()); // cells of 2 points
    const DotBlotScale line = DotBlotScale::make(50, 50, 100, 100, {1, 100}, {1, 100});
    EXPECT_TRUE(line.lineMode());
    std::vector<quint32> px(50 * 50, 0);
    DotBlotPlot::drawLines(line, {{0, 0, 91}}, 10, false, 1, px.data(), 50, 50, 50);
    EXPECT_EQ(px[0], 1u);            // top left
    EXPECT_EQ(px[49 * 50 + 49], 1u); // bottom right
    EXPECT_EQ(px[49 * 50 + 0], 0u);  // bottom left stays white
    std::fill(px.begin(), px.end(), 0);
    DotBlotPlot::drawLines(line, {{0, 0, 91}}, 10, true, 1, px.data(), 50, 50, 50);
    EXPECT_EQ(px[49 * 50 + 0], 1u); // the complementary diagonal rises from the bottom left
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(DotBlotPlot::title("x", "1 ~ 9", "y", "2 ~ 5", "8", "10"),
              QStringLiteral("X:x(1 ~ 9), Y:y(2 ~ 5), 8 of 10 match"));
}

} // namespace
