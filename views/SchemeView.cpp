/*
 * Draws the alignment as one bar per row, each shortened by the count HiFnCount gives, with boxes
 * of shapes 0 and 5 outlined on the bars. setFactorDic has to come first: it keeps the document
 * and measures the longest shortened row, which drawRect then stretches over the full width. The
 * rows are read afresh at each draw but that length is not, so it must be measured again after an
 * edit that changes it.
 */
#include "views/SchemeView.h"

#include "platform/Numeric.h"
#include "views/MyView.h"
#include "views/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool SchemeView::setFactorDic(std::shared_ptr<const FactorDic> dic, const MyView* myView) {
    m_factorDic = std::move(dic);
    m_myView = myView;
    return _changeRange();
}

// A row's end is its leading space plus its length less its count: 2 + 10 - 3 gives 9. Returns
// false without a document, without rows, or when no row reaches past the first start.
bool SchemeView::_changeRange() {
    m_gTotalLength = 0;
    m_gFrontSpace = std::numeric_limits<qint32>::max();
    qint64 s = std::numeric_limits<qint32>::max(), e = 0;
    if (!m_factorDic) return false;
    for (const SequencePtr& row : m_factorDic->gSequenceArray) {
        const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
        const qint64 G = row->HiFnCount(f + L);
        s = std::min(s, f + 1);
        e = std::max(e, f + L - G);
        m_gTotalLength = std::max(m_gTotalLength, f + L - G);
        m_gFrontSpace = std::min(m_gFrontSpace, f);
    }
    return !m_factorDic->gSequenceArray.empty() && s <= e;
}

Font SchemeView::font() const {
    return m_factorDic ? m_factorDic->gAttributeDic.NSFont.value_or(Font{}) : Font{};
}

double SchemeView::heightFor(double visibleHeight) const {
    const qint64 n = m_factorDic ? qint64(m_factorDic->gSequenceArray.size()) : 0;
    // The 20 matches the margins drawRect takes off the height.
    return std::max(visibleHeight, double(n) * kMinRowPitch + 20);
}

void SchemeView::drawRect(double width, double height, const TextMetrics& metrics, DrawList& out) const {
    if (!m_factorDic) return;
    const FactorDic& d = *m_factorDic;
    out.fill(0, 0, width, height, packColor(d.gBackGroundColor));
    out.outline(0, 0, width, height, 1, 0xff000000);
    // Rows are read at every draw, so deleted rows never show.
    const std::vector<SequencePtr>& rows = d.gSequenceArray;
    const qint64 n = qint64(rows.size()), T = m_gTotalLength;
    if (n == 0 || T <= 0) return;
    const qint64 W = qint64(std::floor(width - 20)), H = qint64(std::floor(height - 20));
    const Font font = this->font();
    const PackedColor fore = packColor(d.gForeColor), identity = packColor(d.gIdentityColor);
    const double nameHeight = metrics.height(font);
    // W x columns can pass 64 bits on huge documents.
    auto scale = [&](qint64 v) { return double(mulDiv(v, W, T)); };
    for (qint64 i = 0; i < n; ++i) {
        const Sequence& row = *rows[size_t(i)];
        const qint64 f = row.gFrontSpace(), L = row.gSequence().size(), G = row.HiFnCount(f + L);
        const double x = scale(f) + 10, w = scale(L - G);
        // Row 0 is on top, as y grows upwards. With H = 300 and three rows the bars start at 210,
        // 110 and 10, each 50 high, half the pitch.
        const double y = std::floor(double((n - 1 - i) * H) / double(n)) + 10;
        const double h = double((H / n) / 2);
        out.fill(x, y, w, h, identity);
        if (!m_hideChar) {
            const double nw = metrics.width(font, row.gSequenceName());
            out.text(row.gSequenceName(), x, y + h + nameHeight, nw, nameHeight, fore);
        }
        // Maps a column to its place on the shortened bar.
        auto u = [&row](qint64 m) { return m - row.HiFnCount(m); };
        // Counts every box, skipped ones too, so a box keeps its text line on all rows.
        qint64 j = -1;
        for (const BoxDicPtr& box : d.gBoxArray) {
            ++j;
            if (!box) continue;
            const qint64 p = box->Property.value_or(0);
            if (p != 0 && p != 5) continue;
            // Boxes are matched by columns alone, not by their own row, so one box can appear on
            // several bars.
            const qint64 c1 = box->charNo, c2 = box->charNo2;
            // A name box covers no columns.
            if (c1 * c2 <= 0 || !(c1 <= f + L && c2 >= f)) continue;
            const PackedColor color = packColor(box->BoxColor.value_or(d.gBoxColor));
            const double bx = scale(u(c1 - 1)) + 10, bw = scale(u(c2) - u(c1 - 1) + 1);
            out.outline(bx, y, bw, std::floor(h), 1, color);
            if (m_hideChar) continue;
            const QString comment = box->Comment.value_or(QString());
            if (!comment.isEmpty()) {
                const double cw = metrics.width(font, comment);
                out.text(comment, bx + (bw - cw) / 2, y + h, cw, nameHeight, fore);
            }
            if (!m_myView) continue;
            const QString ident = m_myView->boxIdentityFrom(c1, c2, row);
            const double iw = metrics.width(font, ident), ih = nameHeight;
            const qint64 k = std::max<qint64>(1, qint64(std::floor(std::floor(h) / ih)));
            const qint64 r = (j % k) + 1;
            out.text(ident, bx + (bw - iw) / 2, y + std::floor(h) - double(r) * ih, iw, ih, fore);
        }
    }
}
