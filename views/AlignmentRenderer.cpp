#include "views/AlignmentRenderer.h"

#include "platform/ByteCount.h"

#include <algorithm>
#include <cmath>

PackedColor packColor(const Color& color) {
    const std::array<float, 4> c = color.rgba();
    auto byte = [](float v) { return PackedColor(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

namespace {
// Strictly inside the area's vertical extent.
bool insideHeight(double y, const QRectF& area) {
    return area.top() < y && y < area.bottom();
}

// A rectangle (lower-left corner, y up) that holds every pixel an operation may touch.
QRectF opBounds(const DrawOp& op) {
    if (op.kind == DrawOp::Polyline || op.kind == DrawOp::Polygon) {
        if (op.points.empty()) return {};
        double x0 = op.points[0].x(), x1 = x0, y0 = op.points[0].y(), y1 = y0;
        for (const QPointF& p : op.points) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        const double m = 2 * op.lineWidth + 2; // mitre joins reach out twice the half width
        return QRectF(x0 - m, y0 - m, x1 - x0 + 2 * m, y1 - y0 + 2 * m);
    }
    const double m = op.kind == DrawOp::Fill ? 1 : op.lineWidth + 3; // text ink may overhang its box
    return QRectF(op.x - m, op.y - m, op.w + 2 * m, op.h + 2 * m);
}

// Cells of one colour and fill, gathered right to left as the cells are walked.
struct CellRun {
    QString residues; // right to left
    double left = 0;
    PackedColor color = 0, fill = 0;
    bool filled = false;
    void clear() { residues.clear(); }
    bool extends(PackedColor c, PackedColor f, bool isFilled) const {
        return !residues.isEmpty() && c == color && f == fill && isFilled == filled;
    }
    void start(PackedColor c, PackedColor f, bool isFilled) {
        color = c;
        fill = f;
        filled = isFilled;
    }
    void add(char16_t ch, double x) {
        residues += QChar(ch);
        left = x;
    }
    void flush(double y, double w, double h, DrawList& out) {
        if (residues.isEmpty()) return;
        std::reverse(residues.begin(), residues.end());
        out.cells(residues, left, y, w, h, color, fill, filled);
        residues.clear();
    }
};

} // namespace

// What the box pre pass drew where residues come: how far it may reach, and a fill's own rectangle.
struct AlignmentRenderer::UnderCell {
    QRectF reach, rect, inner; // inner: what an outline leaves untouched
    bool fill = false, outline = false;
    PackedColor color = 0;
};

namespace {
bool inside(const QRectF& a, double x, double y, double w, double h) {
    return a.left() <= x && x + w <= a.right() && a.top() <= y && y + h <= a.bottom();
}

bool meets(const QRectF& a, double x, double y, double w, double h) {
    return a.x() < x + w && x < a.x() + a.width() && a.y() < y + h && y < a.y() + a.height();
}
} // namespace

// QRectF here holds y-up coordinates: top() is the lower edge, bottom() the upper one.
std::pair<qsizetype, qsizetype> AlignmentRenderer::blocksMeeting(const QRectF& area) const {
    const DrawBoxArray& blocks = m_view.gDrawBoxArray();
    const double lh = double(m_view.gLineHeight);
    const double a0 = area.top(), a1 = area.bottom();
    // With a negative box margin blocks overlap and stand in no order: they are found run by run.
    if (m_view.gBoxMargin < 0) return blocks.blocksMeeting(a0, a1);
    // Blocks whose bottom edge lies at or above the area's top cannot meet it.
    qsizetype lo = 0, hi = blocks.size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (double(blocks[mid].y) < a1)
            hi = mid;
        else
            lo = mid + 1;
    }
    qsizetype first = -1, last = -2;
    for (qsizetype b = lo; b < blocks.size(); ++b) {
        const double bottom = double(blocks[b].y), top = bottom + double(blocks[b].rows) * lh;
        if (top <= a0) break;
        const bool meets = insideHeight(bottom, area) || insideHeight(top, area) || (bottom <= a0 && top >= a1);
        if (!meets) continue;
        if (first < 0) first = b;
        last = b;
    }
    return {first, last};
}

double AlignmentRenderer::nameX(double width) const {
    const double h = double(m_view.gHMargin), max = double(m_view.gNameLenMax());
    if (m_view.gNameLocate == 2) return h + max - width;
    if (m_view.gNameLocate == 1) return h + (max - width) / 2;
    return h;
}

void AlignmentRenderer::renderBase(const QRectF& area, DrawList& out) const {
    m_view.gapCounts().beginPass();
    out.fill(area.x(), area.top(), area.width(), area.height(), packColor(m_view.gBackGroundColor));
    const size_t firstBox = out.ops.size();
    _drawBox(true, area, out); // filled boxes lie under the text
    if (!m_view.hasDocument() || m_view.factorDic().gSequenceArray.empty()) return;
    // What the filled boxes cover, widened by their pens: no cell there is a plain one.
    std::vector<UnderCell> under;
    if (m_cellRuns)
        for (size_t i = firstBox; i < out.ops.size(); ++i) {
            const DrawOp& op = out.ops[i];
            const QRectF rect(op.x, op.y, op.w, op.h);
            const double m = op.lineWidth + 3;
            under.push_back({opBounds(op), rect, rect.adjusted(m, m, -m, -m), op.kind == DrawOp::Fill,
                             op.kind == DrawOp::Outline, op.color});
        }
    const auto [first, last] = blocksMeeting(area);
    for (qsizetype b = first; b <= last && b >= 0; ++b)
        renderBlock(b, area, under, out);
}

void AlignmentRenderer::renderBlock(qsizetype b, const QRectF& area, const std::vector<UnderCell>& under,
                                    DrawList& out) const {
    const MyView& v = m_view;
    const DrawBoxArray& blocks = v.gDrawBoxArray();
    const DrawBoxDic& block = blocks[b];
    const std::vector<qint32>& rows = blocks.rowsOf(b);
    const qint64 lh = v.gLineHeight, cpl = v.gCharPerLine;
    const double cs = v.gCharSpace;
    const TextMetrics& tm = v.textMetrics();
    const double textHeight = tm.height(v.gFont);
    const double w8 = v.w8();
    const qint64 x0 = v._getXofMargin();
    const qint64 firstColumn = qint64(b) * cpl + 1;
    const PackedColor fore = packColor(v.gForeColor), identityFill = packColor(v.gIdentityColor),
                      background = packColor(v.gBackGroundColor);
    std::vector<UnderCell> underRow;
    CellRun run;
    const FactorDic& d = v.factorDic();
    const bool charColor = d.bCharColor;
    const SequencePtr& reference = d.gSequenceArray.front();

    // Only the rows that meet the area: row i (from the top) lies at y + (rows - 1 - i) x lh.
    const qint64 n = qint64(rows.size());
    if (n == 0) return; // a block between rows that start far apart
    qint64 iFirst = n - 1 - qint64(std::floor((area.bottom() - double(block.y)) / double(lh)));
    qint64 iLast = n - 1 - qint64(std::floor((area.top() - double(block.y)) / double(lh)));
    iFirst = std::clamp<qint64>(iFirst, 0, n - 1);
    iLast = std::clamp<qint64>(iLast, 0, n - 1);

    // Only the columns that meet the area: cell r (1-based in the block) spans x0 + (r - 1) x cs.
    const qint64 rFirst = std::clamp<qint64>(qint64(std::floor((area.left() - double(x0)) / cs)), 1, cpl);
    const qint64 rLast = std::clamp<qint64>(qint64(std::floor((area.right() - double(x0)) / cs)) + 1, 1, cpl);
    const IdentityRules rules = v.identityRules();
    std::vector<IdentityColumn> columns;
    if (v.gIdentityMode == 1 || v.gIdentityMode == 2)
        columns = v.identityColumns(firstColumn + rFirst - 1, rLast - rFirst + 1);

    for (qint64 i = iFirst; i <= iLast; ++i) {
        const SequencePtr& s = blocks.row(rows[size_t(i)]);
        const double rowY = double(block.y + (n - 1 - i) * lh);
        const QString& name = s->gSequenceName();
        const double nw = tm.width(v.gFont, name);
        out.text(name, nameX(nw), rowY + (double(lh) - textHeight) / 2, nw, textHeight, fore);

        const qint64 f = s->gFrontSpace(), L = qint64(s->gSequence().size());
        const qint64 gaps = v.gapCounts().HiFnCount(*s, firstColumn - 1);
        auto zero = [&v](qint64 value) { return Sequence::skipZero(value, v.gb0UnCount); };
        const double numberEnd = double(v.gNameMargin) + double(v.gLogSeqNumMax()) * w8;
        if (v.bLeftNumber) {
            const qint64 value = zero(s->gStartNumber() + std::max<qint64>(1, firstColumn - f - gaps));
            const QString t = QString::number(value);
            const double w = tm.width(v.gFont, t);
            const double end = double(v.gHMargin + v.gNameLenMax()) + numberEnd;
            out.text(t, end - w, rowY + (double(lh) - textHeight) / 2, w, textHeight, fore);
        }

        const char* res = s->gSequence().constData();
        const bool isReference = s == reference;
        // Cells go as runs where they lie whole in the area on nothing but the background: clear of the
        // filled boxes and of the names and numbers left of them (drawn before, and not to be covered).
        const bool runs = m_cellRuns && v.gNameMargin >= 4 && rowY >= area.top() && rowY + double(lh) <= area.bottom();
        underRow.clear();
        if (runs)
            for (const UnderCell& u : under)
                if (meets(u.reach, area.left(), rowY, area.width(), double(lh))) underRow.push_back(u);
        run.clear();
        for (qint64 r = std::min(rLast, f + L - firstColumn + 1); r >= std::max(rFirst, f - firstColumn + 2); --r) {
            const qint64 m = firstColumn + r - 1;
            const char16_t ch = char16_t(uchar(res[m - 1 - f]));
            const double x = double(x0) + double(r - 1) * cs;
            bool identical;
            if (v.gIdentityMode == 0)
                identical = rules.identity(d.gSequenceArray, *s, m);
            else if (v.gIdentityMode == 1 || v.gIdentityMode == 2)
                identical = ch != u'-' && columns[size_t(r - rFirst)].identical[ch & 0xff];
            else
                identical = false;
            char16_t shown = ch;
            bool filled = false;
            if (identical) {
                filled = v.giAddColor == 1;
                if (v.bReplaceDot && !(v.gIdentityMode == 0 && isReference)) shown = u'.';
            } else {
                filled = v.giAddColor == 2;
            }
            const PackedColor c = charColor ? packColor(MyView::charColor(shown, d.gBioProperty, v.gForeColor)) : fore;
            // Under a plain cell lies one colour: the background, or the last opaque box fill over the whole cell.
            bool plain = runs && x >= area.left() && x + cs <= area.right();
            PackedColor base = background;
            for (size_t k = 0; plain && k < underRow.size(); ++k) {
                const UnderCell& u = underRow[k];
                if (!meets(u.reach, x, rowY, cs, double(lh))) continue;
                if (u.outline && inside(u.inner, x, rowY, cs, double(lh))) continue; // an outline's inside stays
                plain = u.fill && (u.color >> 24) == 0xff && inside(u.rect, x, rowY, cs, double(lh));
                base = u.color;
            }
            if (plain) {
                const PackedColor fill = filled ? identityFill : base;
                if (!run.extends(c, fill, filled)) {
                    run.flush(rowY, cs, double(lh), out);
                    run.start(c, fill, filled);
                }
                run.add(shown, x);
                continue;
            }
            run.flush(rowY, cs, double(lh), out);
            if (filled) out.fill(x, rowY, cs, double(lh), identityFill);
            out.glyph(shown, x, rowY, cs, double(lh), c);
        }
        run.flush(rowY, cs, double(lh), out);
        if (v.bRightNumber) {
            // The number of the last residue at or before the block's end.
            const qint64 blockEnd = (qint64(b) + 1) * cpl;
            const qint64 emptyRight = std::clamp<qint64>(blockEnd - std::max(f + L, blockEnd - cpl), 0, cpl);
            // Gaps up to the block's end: those before it and those of its own columns.
            const qint64 from = std::clamp<qint64>(firstColumn - 1 - f, 0, L),
                         to = std::clamp<qint64>(blockEnd - f, 0, L);
            const qint64 gapsToEnd = gaps + countByte(res + from, to - from, '-');
            const qint64 value = zero(s->gStartNumber() + blockEnd - (emptyRight + f) - gapsToEnd);
            const QString t = QString::number(value);
            const double w = tm.width(v.gFont, t);
            const double end = double(x0) + double(cpl) * cs + numberEnd;
            out.text(t, end - w, rowY + (double(lh) - textHeight) / 2, w, textHeight, fore);
        }
    }
}

void AlignmentRenderer::renderOverlays(const QRectF& area, DrawList& out) const {
    if (!m_view.hasDocument()) return;
    const FactorDic& d = m_view.factorDic();
    drawSelectedchar(d.gSelectedDicArray, area, packColor(m_view.gSelectedColor), out);
    drawSelectedchar(m_view.checkArrayForPlasmid(d.gFindDicArrayR), area, packColor(m_view.gFindColorR), out);
    drawSelectedchar(m_view.checkArrayForPlasmid(d.gFindDicArrayF), area, packColor(m_view.gFindColorF), out);
    _drawBox(false, area, out); // outlines, arrows and comments over everything
}

template <class Ptr>
void AlignmentRenderer::drawSelectedchar(const std::vector<Ptr>& records, const QRectF& area, PackedColor c,
                                         DrawList& out) const {
    const MyView& v = m_view;
    const DrawBoxArray& blocks = v.gDrawBoxArray();
    if (blocks.empty() || v.factorDic().gSequenceArray.empty()) return;
    const qint64 lh = v.gLineHeight, cpl = v.gCharPerLine;
    const double cs = v.gCharSpace;
    const TextMetrics& tm = v.textMetrics();
    const double textHeight = tm.height(v.gFont);
    const auto [first, last] = blocksMeeting(area);
    if (first < 0) return;
    const SequencePtr& reference = v.factorDic().gSequenceArray.front();
    std::vector<DrawOp> blanks;
    for (const Ptr& rec : records) {
        const Sequence* s = rec->Sequence.get();
        const qint64 row = blocks.rowOf(s);
        if (row < 0) continue;
        const qint64 a = rec->charNo, e = rec->charNo2;
        if (a == 0 && e == 0) {
            const double nw = tm.width(v.gFont, s->gSequenceName());
            for (qsizetype b = first; b <= last; ++b) {
                const qint64 i = blocks.indexInBlock(b, row);
                if (i < 0) continue;
                const DrawBoxDic& block = blocks[b];
                const double y = double(block.y + (block.rows - 1 - i) * lh);
                if (!insideHeight(y, area) && !insideHeight(y + double(lh), area)) continue;
                out.fill(nameX(nw), y, nw, double(lh), packColor(m_selectedControl));
                out.text(s->gSequenceName(), nameX(nw), y + (double(lh) - textHeight) / 2, nw, textHeight, c);
            }
            continue;
        }
        if (e < a) continue;
        const qint64 f = s->gFrontSpace(), L = qint64(s->gSequence().size());
        // Only the columns of the blocks that meet the area, and of the row's residues.
        const qint64 lo = std::max({a, qint64(1), qint64(first) * cpl + 1, f + 1});
        const qint64 hi = std::min({e, (qint64(last) + 1) * cpl, f + L});
        for (qint64 m = hi; m >= lo; --m) {
            const QPointF p = v.getPointOf(s, m);
            const double yb = std::trunc(p.y());
            if (!insideHeight(yb, area) && !insideHeight(yb + double(lh), area)) {
                m = std::min(m, ((m - 1) / cpl) * cpl + 1); // the rest of this block's row is off the area too
                continue;
            }
            const char16_t ch = char16_t(uchar(s->gSequence().constData()[m - 1 - f]));
            if (ch <= 32) {
                blanks.push_back({DrawOp::Fill, 0, c, p.x() + 1, p.y(), cs, double(lh), {}, 1, {}});
                continue;
            }
            char16_t shown = ch;
            if (v.bReplaceDot && v.identity(*s, m) && !(v.gIdentityMode == 0 && rec->Sequence == reference))
                shown = u'.';
            out.glyph(shown, p.x() + 1, p.y(), cs, double(lh), c);
        }
    }
    out.ops.insert(out.ops.end(), blanks.begin(), blanks.end());
}
