#include "views/PrintView.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

PaperSettings paper(double width, double height) {
    PaperSettings p;
    p.paper = QSizeF(width, height);
    p.left = p.right = p.top = p.bottom = 0;
    return p;
}

// Blocks of the given row counts, top first, lh points a row, one line between blocks.
std::vector<BlockExtent> blocks(const std::vector<int>& rows, double lh, double* height) {
    std::vector<BlockExtent> out;
    double y = 0;
    std::vector<BlockExtent> bottomUp;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        BlockExtent e;
        e.lineHeight = lh;
        e.rowsBottom = y + lh;
        e.rowsTop = e.rowsBottom + *it * lh;
        e.drawnBottom = e.rowsBottom;
        e.drawnTop = e.rowsTop + lh;
        bottomUp.push_back(e);
        y = e.drawnTop;
    }
    *height = y;
    return {bottomUp.rbegin(), bottomUp.rend()};
}

TEST(PrintView, ScaleByMethod) {
    PrintView pv;
    const std::vector<BlockExtent> none;
    pv.upDatePrintView(PrintView::FitWidth, 0, paper(500, 700), QSizeF(1000, 100), none);
    EXPECT_DOUBLE_EQ(pv.gScale(), 0.5);
    pv.upDatePrintView(PrintView::FitWidth, 0, paper(876.5, 700), QSizeF(1000, 100), none);
    EXPECT_EQ(pv.percentage(), 87);
    EXPECT_DOUBLE_EQ(pv.gScale(), 0.87);
    pv.upDatePrintView(PrintView::Percentage, 150, paper(500, 700), QSizeF(1000, 100), none);
    EXPECT_DOUBLE_EQ(pv.gScale(), 1.5);
    // Out of range: the previous scale stays.
    for (qint64 bad : {qint64(0), qint64(-5), qint64(1001)}) {
        pv.upDatePrintView(PrintView::Percentage, bad, paper(500, 700), QSizeF(1000, 100), none);
        EXPECT_DOUBLE_EQ(pv.gScale(), 1.5) << bad;
    }
    // Fit page: one page, and never 0 % however big the picture.
    pv.upDatePrintView(PrintView::FitPage, 0, paper(500, 700), QSizeF(1000, 3000), none);
    EXPECT_EQ(pv.gRectArray().size(), 1u);
    pv.upDatePrintView(PrintView::FitPage, 0, paper(500, 700), QSizeF(1000, 3e7), none);
    EXPECT_DOUBLE_EQ(pv.gScale(), 0.01);
}

TEST(PrintView, PagesBreakBetweenBlocks) {
    double H = 0;
    // Three blocks of 10 rows of 10 points (120 points each with its lines); a page 250 high.
    const std::vector<BlockExtent> b = blocks({10, 10, 10}, 10, &H);
    PrintView pv;
    pv._makegScaledImage(paper(500, 250), QSizeF(400, H), b);
    const auto& pages = pv.gRectArray();
    ASSERT_EQ(pages.size(), 2u);
    // The first page ends between the second block and the third, which begins the second page.
    EXPECT_DOUBLE_EQ(pages[0].y, b[2].drawnTop);
    EXPECT_DOUBLE_EQ(pages[0].y + pages[0].height, H);
    EXPECT_DOUBLE_EQ(pages[1].y, 0);
    EXPECT_DOUBLE_EQ(pages[1].height, pages[0].y);

    // Wider than a page: pages row by row, each row left to right; exactly two widths give two.
    pv._makegScaledImage(paper(200, 250), QSizeF(400, H), b);
    ASSERT_EQ(pv.gRectArray().size(), 4u);
    EXPECT_EQ(pv.gPageX(), 2);
    EXPECT_DOUBLE_EQ(pv.gRectArray()[1].x, 200);
    EXPECT_DOUBLE_EQ(pv.gRectArray()[2].x, 0);
}

TEST(PrintView, ABlockTallerThanAPageSpansPageRowsBetweenItsRows) {
    double H = 0;
    const std::vector<BlockExtent> b = blocks({100}, 10, &H); // 1,000 points of rows
    PrintView pv;
    pv._makegScaledImage(paper(500, 245), QSizeF(400, H), b);
    const auto& pages = pv.gRectArray();
    ASSERT_GE(pages.size(), 5u);
    for (const PageRectDic& p : pages) {
        EXPECT_LE(p.height, 245 + 1e-9);
        // Breaks fall between rows.
        const double offset = std::fmod(p.y - b[0].rowsBottom, 10.0);
        if (p.y > b[0].rowsBottom && p.y < b[0].rowsTop) {
            EXPECT_NEAR(offset, 0, 1e-9) << p.y;
        }
    }
}

// Pages tile the picture, none is taller than the page, and no break goes through a block's
// drawing when the block fits on a page.
TEST(PrintView, PagesTileRandomLayouts) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        std::vector<int> rows(1 + rng() % 40);
        for (int& r : rows)
            r = 1 + int(rng() % 30);
        const double lh = 5 + rng() % 15;
        double H = 0;
        std::vector<BlockExtent> b = blocks(rows, lh, &H);
        // Stacked arrows below some blocks.
        for (BlockExtent& e : b)
            if (rng() % 4 == 0) e.drawnBottom = e.rowsBottom - 3 - double(1 + rng() % 3) * lh * 0.3;
        const double pageHeight = 100 + rng() % 900, pageWidth = 100 + rng() % 500, W = 50 + rng() % 2000;
        PrintView pv;
        pv.upDatePrintView(PrintView::Percentage, 20 + rng() % 200, paper(pageWidth, pageHeight), QSizeF(W, H), b);
        const double P = pageHeight / pv.gScale(), Q = pageWidth / pv.gScale();
        const auto& pages = pv.gRectArray();
        ASSERT_FALSE(pages.empty());
        double top = H;
        std::vector<double> breaks;
        for (size_t i = 0; i < pages.size();) {
            const double y = pages[i].y, h = pages[i].height;
            EXPECT_NEAR(y + h, top, 1e-6) << "round " << round;
            EXPECT_LE(h, P + 1e-6);
            double x = 0;
            for (; i < pages.size() && pages[i].y == y; ++i) {
                EXPECT_NEAR(pages[i].x, x, 1e-6);
                x += Q;
            }
            EXPECT_GE(x, W - 1e-6);
            top = y;
            if (y > 0) breaks.push_back(y);
        }
        EXPECT_NEAR(top, 0, 1e-9);
        for (double y : breaks)
            for (const BlockExtent& e : b)
                if (e.drawnTop - e.drawnBottom <= P) {
                    EXPECT_FALSE(y > e.rowsBottom + 1e-9 && y < e.rowsTop - 1e-9) << "through rows, round " << round;
                    EXPECT_FALSE(y > e.drawnBottom + 1e-9 && y < e.rowsBottom - 1e-9)
                        << "through arrows, round " << round;
                }
    }
}

TEST(PrintView, ExtentsOfALaidOutView) {
    alxtest::ViewFixture f;
    for (int i = 0; i < 3; ++i)
        f.add(alxtest::row("r", alxtest::residues(120).constData()));
    f.layout();
    const std::vector<BlockExtent> e = PrintView::blockExtents(f.view);
    ASSERT_EQ(e.size(), 3u); // 120 columns in blocks of 50
    EXPECT_GT(e[0].rowsBottom, e[1].rowsTop);
    EXPECT_DOUBLE_EQ(e[0].rowsTop - e[0].rowsBottom, 3 * double(f.view.gLineHeight));
    const QSizeF picture = PrintView::pictureSize(f.view);
    EXPECT_LE(e[0].drawnTop, picture.height() + 1e-9);
    EXPECT_GE(e[2].drawnBottom, 0);
}

} // namespace
