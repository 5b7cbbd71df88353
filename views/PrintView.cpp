#include "views/PrintView.h"

#include "views/MyView.h"

#include <algorithm>
#include <cmath>

void PrintView::upDatePrintView(Method method, qint64 percentage, const PaperSettings& paper, QSizeF picture,
                                const std::vector<BlockExtent>& blocks) {
    const QRectF page = paper.pageRect();
    const double W = std::max(1.0, picture.width()), H = std::max(1.0, picture.height());
    double scale = m_gScale;
    switch (method) {
    case Percentage:
        if (percentage >= 1 && percentage <= 1000) scale = double(percentage) / 100;
        break;
    case FitPage:
        scale = page.width() / W;
        if (page.height() / (H * scale) < 1) scale *= page.height() / (H * scale);
        break;
    case FitWidth:
        scale = page.width() / W;
        break;
    }
    if (!(scale > 0)) scale = 1;
    // A whole percentage, rounded down, and never 0 %.
    const qint64 whole = std::max<qint64>(1, qint64(std::floor(scale * 100 + 1e-9)));
    m_gScale = double(whole) / 100;
    _makegScaledImage(paper, picture, blocks);
}

void PrintView::_makegScaledImage(const PaperSettings& paper, QSizeF picture, const std::vector<BlockExtent>& blocks) {
    m_gRectArray.clear();
    m_gPageX = m_gPageY = 0;
    const QRectF page = paper.pageRect();
    const double k = m_gScale;
    const double P = page.height() / k, Q = page.width() / k;
    const double W = picture.width(), H = picture.height();
    if (!(P > 0) || !(Q > 0) || H <= 0) return;

    auto addRow = [&](double top, double bottom) {
        qint64 j = 1;
        for (; j == 1 || double(j - 1) * Q < W; ++j)
            m_gRectArray.push_back({double(j - 1) * Q, bottom, Q, top - bottom});
        m_gPageX = std::max(m_gPageX, j - 1);
    };
    // Where a page row may end below block i: anywhere between what block i draws and what the block
    // below it draws; where the two overlap, at one point that cuts no row of either.
    const size_t n = blocks.size();
    auto gapBelow = [&](size_t i) -> std::pair<double, double> {
        const double hi = blocks[i].drawnBottom;
        const double lo = i + 1 < n ? blocks[i + 1].drawnTop : 0;
        if (lo <= hi) return {lo, hi};
        if (i + 1 >= n) return {hi, hi}; // the last block draws below the picture
        const double y = std::min(std::max(hi, blocks[i + 1].rowsTop), blocks[i].rowsBottom);
        return {y, y};
    };
    double top = H;
    size_t b = 0; // the first block not yet wholly on a page row
    while (top - P > 0) {
        const double limit = top - P;
        double cut = -1;
        size_t next = b;
        while (next < n) {
            const auto [lo, hi] = gapBelow(next);
            if (hi < limit) break;
            const double y = std::max(lo, limit);
            if (y < top) cut = y;
            ++next;
        }
        // The row began in the blank above block b: end it there rather than split the block.
        if (cut < 0 && next < n && next == b && blocks[b].drawnTop < top && top - blocks[b].drawnTop <= P)
            cut = blocks[b].drawnTop;
        if (cut < 0 && next < n) {
            // Block `next` reaches below the page: cut it between its rows.
            const BlockExtent& block = blocks[next];
            if (block.lineHeight > 0) {
                const double steps = std::ceil((limit - block.rowsBottom) / block.lineHeight);
                const double between = block.rowsBottom + steps * block.lineHeight;
                if (between < top && between >= limit) cut = between;
            }
        }
        if (cut < 0) cut = limit; // nothing to break between: a row taller than the page
        addRow(top, cut);
        ++m_gPageY;
        top = cut;
        b = next;
    }
    addRow(top, 0);
}

QRectF PrintView::rectForPage(qint64 n, QSizeF picture) const {
    if (n >= 1 && n <= qint64(m_gRectArray.size())) return m_gRectArray[size_t(n - 1)].rect();
    return QRectF(QPointF(0, 0), picture);
}

QSizeF PrintView::pictureSize(const MyView& view) {
    const QSizeF frame = view.frameSize();
    return QSizeF(std::max(0.0, frame.width() - 2.0 * double(view.gHMargin)),
                  std::max(0.0, frame.height() - 2.0 * double(view.gVMargin)));
}

std::vector<BlockExtent> PrintView::blockExtents(const MyView& view) {
    const DrawBoxArray& blocks = view.gDrawBoxArray();
    const qsizetype n = blocks.size();
    const double lh = double(view.gLineHeight), v = double(view.gVMargin);
    // The highest stack level of arrows and lines above and below each block.
    std::vector<qint64> above(size_t(n), -1), below(size_t(n), -1);
    if (view.hasDocument())
        for (const BoxDicPtr& box : view.factorDic().gBoxArray) {
            if (!box) continue;
            const qint64 p = box->Property.value_or(0);
            const bool up = p == 1 || p == 3, down = p == 2 || p == 86;
            if ((!up && !down) || !view.boxDisplayMatrix(p)) continue;
            const qint64 s = box->StackNumber.value_or(0);
            const qsizetype b1 = std::max<qsizetype>(0, view.blockOfColumn(box->charNo));
            const qsizetype b2 = std::min<qsizetype>(n - 1, view.blockOfColumn(box->charNo2));
            for (qsizetype b = b1; b <= b2; ++b) {
                qint64& level = up ? above[size_t(b)] : below[size_t(b)];
                level = std::max(level, s);
            }
        }
    std::vector<BlockExtent> out(static_cast<size_t>(n));
    for (qsizetype b = 0; b < n; ++b) {
        const DrawBoxDic block = blocks[b];
        BlockExtent& e = out[size_t(b)];
        e.lineHeight = lh;
        e.rowsBottom = double(block.y) - v;
        e.rowsTop = e.rowsBottom + double(block.rows) * lh;
        // The number line and the comments of plain boxes take the line above the rows; arrows stack
        // 3 points off the rows, a line each, with their comments beyond them.
        e.drawnTop = e.rowsTop + lh;
        if (above[size_t(b)] >= 0) e.drawnTop = std::max(e.drawnTop, e.rowsTop + 3 + double(above[size_t(b)] + 2) * lh);
        e.drawnBottom = e.rowsBottom;
        if (below[size_t(b)] >= 0) e.drawnBottom = e.rowsBottom - 3 - double(below[size_t(b)] + 1) * lh;
    }
    return out;
}
