/*
 * Turns the runs of a dot plot into pixels, letter cells and a title, and keeps the range chosen
 * by zooming. DotBlotScale::make fixes how the shown ranges map to the view, and drawLines and
 * cells both project through it after visiblePart has cut each run to what can be seen.
 * DotBlotZoom works the other way, from mouse positions back to residue ranges, and moves from
 * mouseDown through mouseDragged to mouseUp. Both sides pass their ranges through clampedTo, so a
 * range lies inside its sequence or has length 0.
 */
#include "views/DotBlotPlot.h"

#include "analysis/TermMatcher.h"

#include <algorithm>
#include <cmath>
#include <set>

DotRange DotRange::clampedTo(qint64 n) const {
    if (n <= 0) return {1, 0};
    DotRange r;
    // The length comes first because it limits the location: with n = 100, location 95 and length
    // 10 become 91 and 10.
    r.length = std::clamp<qint64>(length, 1, n);
    r.location = std::clamp<qint64>(location, 1, n - r.length + 1);
    return r;
}

DotBlotScale DotBlotScale::make(double bw, double bh, qint64 nX, qint64 nY, DotRange rx, DotRange ry) {
    DotBlotScale s;
    s.bw = bw;
    s.bh = bh;
    s.nX = nX;
    s.nY = nY;
    s.rangeX = rx.clampedTo(nX);
    s.rangeY = ry.clampedTo(nY);
    // Must precede the divisions below, which need non-empty ranges.
    if (s.empty()) return s;
    // sx and sy are the size of the whole sequence at this zoom. With 1000 residues, 100 of them
    // shown in a width of 500, sx is 5000, a cell is 5 wide, and a range from 201 gives offX =
    // 1000.
    s.sx = double(nX) / double(s.rangeX.length) * bw;
    s.sy = double(nY) / double(s.rangeY.length) * bh;
    // Truncation makes the cell size 0 once a residue takes less than one unit.
    s.cellW = qint64(s.sx / double(nX));
    s.cellH = qint64(s.sy / double(nY));
    s.offX = qint64(double(s.rangeX.location - 1) * s.sx / double(nX));
    // Y is measured from the bottom while residues run downwards. With the same numbers for Y,
    // offY is 5000 - 1000 - 500 = 3500, which puts the first shown residue at the top edge.
    s.offY = qint64(s.sy - double(qint64(double(s.rangeY.location - 1) * s.sy / double(nY))) - bh);
    return s;
}

// Index 0 lies at the top of the plot, hence the subtraction from sy.
QPointF DotBlotScale::point(double i, double j) const {
    return QPointF(i * sx / double(nX) - double(offX), sy - j * sy / double(nY) - double(offY));
}

// Here k counts from the far end of Y, so it gives the same height as point does for j = nY - k.
QPointF DotBlotScale::pointComplement(double i, double k) const {
    return QPointF(i * sx / double(nX) - double(offX), k * sy / double(nY) - double(offY));
}

namespace {

// The dots i of a run whose window lies at least partly inside the shown ranges: from..to, or from > to.
std::pair<qint64, qint64> visiblePart(const DotBlotScale& s, const DotRun& r, qint64 W, bool complement) {
    // Starting W earlier keeps dots that begin before the range but whose window reaches it.
    const qint64 x0 = s.rangeX.location - 1 - W, x1 = s.rangeX.location - 1 + s.rangeX.length;
    qint64 y0 = s.rangeY.location - 1 - W, y1 = s.rangeY.location - 1 + s.rangeY.length;
    if (complement) { // reverse-complement positions of the shown Y range
        // With nY = 1000 and residues 201..300 shown, a is 700: the range seen from the other end.
        const qint64 a = s.nY - (s.rangeY.location - 1 + s.rangeY.length);
        y0 = a - W;
        y1 = a + s.rangeY.length;
    }
    // Dot i of a run lies at (r.x + i, r.y + i), so both axes limit the same index and the tighter
    // bound wins.
    const qint64 from = std::max({qint64(0), x0 - r.x, y0 - r.y});
    const qint64 to = std::min({qint64(r.n) - 1, x1 - r.x, y1 - r.y});
    return {from, to};
}

} // namespace

namespace DotBlotPlot {

void drawLines(const DotBlotScale& s, const std::vector<DotRun>& runs, qint64 W, bool complement, quint32 argb,
               quint32* pixels, int width, int height, qint64 stride) {
    if (s.empty() || width <= 0 || height <= 0) return;
    for (const DotRun& r : runs) {
        const auto [from, to] = visiblePart(s, r, W, complement);
        if (from > to) continue;
        // The segment reaches to the end of the last window: dots 0..4 with W = 10 cover 14
        // positions, not 5.
        const double i0 = double(r.x + from), j0 = double(r.y + from), len = double(to - from + W);
        const QPointF a = complement ? s.pointComplement(i0, j0) : s.point(i0, j0);
        const QPointF b = complement ? s.pointComplement(i0 + len, j0 + len) : s.point(i0 + len, j0 + len);
        // y up in the view: pixel row = height - 1 - y.
        const double ax = a.x(), ay = double(height) - a.y(), bx = b.x(), by = double(height) - b.y();
        // Stepping along the longer axis leaves no gaps, and the minimum of 1 keeps n from being 0
        // when both ends coincide.
        const double steps = std::max({std::fabs(bx - ax), std::fabs(by - ay), 1.0});
        const qint64 n = qint64(std::ceil(steps));
        const double dx = (bx - ax) / double(n), dy = (by - ay) / double(n);
        double px = ax, py = ay;
        for (qint64 k = 0; k <= n; ++k, px += dx, py += dy) {
            // A point on the far edge belongs to the last pixel.
            const qint64 ix = std::min<qint64>(qint64(std::floor(px)), width - (px <= width ? 1 : 0));
            const qint64 iy = std::min<qint64>(qint64(std::floor(py)), height - (py <= height ? 1 : 0));
            // The stride counts pixels, not bytes, as it indexes 32-bit values.
            if (ix >= 0 && ix < width && iy >= 0 && iy < height) pixels[iy * stride + ix] = argb;
        }
    }
}

std::vector<DotCell> cells(const DotBlotScale& s, const DotList& dots, const QByteArray& X, const QByteArray& Y,
                           qint64 W, bool bUpperLower, bool complement) {
    std::vector<DotCell> out;
    if (s.empty()) return out;
    // Neighbouring windows overlap: with W = 3, dots 0 and 1 share two positions. The set gives
    // each pair a single cell.
    std::set<std::pair<qint64, qint64>> seen;
    for (const DotRun& r : dots.runs) {
        const auto [from, to] = visiblePart(s, r, W, complement);
        for (qint64 d = from; d <= to; ++d) {
            for (qint64 i = 0; i < W; ++i) {
                const qint64 x = r.x + d + i, y = r.y + d + i;
                // Both indices only grow inside a window, so nothing after the first overrun can
                // fit.
                if (x >= X.size() || y >= Y.size()) break;
                // A window may hold mismatches; only the positions that match get a letter.
                if (!caseInsensitiveCompare(char16_t(uchar(X.constData()[x])), char16_t(uchar(Y.constData()[y])),
                                            bUpperLower))
                    continue;
                if (!seen.insert({x, y}).second) continue;
                const QPointF p = complement ? s.pointComplement(double(x), double(y)) : s.point(double(x), double(y));
                // Cells up to one cell height outside the view are kept, so partly visible ones at
                // the edges still appear.
                if (p.x() + double(s.cellW) < 0 || p.x() > s.bw || p.y() < -double(s.cellH) ||
                    p.y() > s.bh + double(s.cellH))
                    continue;
                // Forward cells reach down from their point, complementary ones up.
                const double bottom = complement ? p.y() : p.y() - double(s.cellH);
                out.push_back({QRectF(p.x(), bottom, double(s.cellW), double(s.cellH)), X.constData()[x]});
            }
        }
    }
    return out;
}

QString title(const QString& xName, const QString& xLabel, const QString& yName, const QString& yLabel,
              const QString& T, const QString& W) {
    // One arg call fills all places in a single pass, so a "%1" inside a name is not replaced.
    return QStringLiteral("X:%1(%2), Y:%3(%4), %5 of %6 match").arg(xName, xLabel, yName, yLabel, T, W);
}

} // namespace DotBlotPlot

// ---- zoom ----

void DotBlotZoom::setCurrent(double bw, double bh, DotRange x, DotRange y, qint64 nX, qint64 nY) {
    // A minimum size of 1 keeps the cell sizes used as divisors in the mouse methods above 0.
    m_bw = std::max(bw, 1.0);
    m_bh = std::max(bh, 1.0);
    m_nX = nX;
    m_nY = nY;
    m_x = x.clampedTo(nX);
    m_y = y.clampedTo(nY);
    m_tempX = m_x;
    m_tempY = m_y;
}

QPointF DotBlotZoom::_makeNewPointOf(QPointF p, double bw, double bh, bool margins) {
    if (!margins || bw <= 20 || bh <= 20) return p;
    // Takes out a margin of 20 at the left and at the top: with bw = 520, x = 20 maps to 0 and x =
    // 270 to 260.
    return QPointF((p.x() - 20) * bw / (bw - 20), p.y() * bh / (bh - 20));
}

void DotBlotZoom::mouseDown(QPointF p) {
    // Without a shown range no drag begins, which also spares mouseDragged a division by zero.
    if (m_x.length <= 0 || m_y.length <= 0) return;
    const double cw = m_bw / double(m_x.length), ch = m_bh / double(m_y.length);
    // Snaps down to the cell's edge: with cells 5 wide, x = 13 becomes 10.
    m_gFirstMousePoint = QPointF(std::trunc(p.x() / cw) * cw, std::trunc(p.y() / ch) * ch);
    m_gLastMousePoint = m_gFirstMousePoint;
    m_tempX = m_x;
    m_tempY = m_y;
    m_rect = QRectF();
    m_dragging = true;
}

void DotBlotZoom::mouseDragged(QPointF p, bool control) {
    if (!m_dragging) return;
    const double cw = m_bw / double(m_x.length), ch = m_bh / double(m_y.length);
    auto snap = [cw, ch](QPointF q) { return QPointF(std::trunc(q.x() / cw) * cw, std::trunc(q.y() / ch) * ch); };
    const QPointF q = snap(QPointF(std::clamp(p.x(), 0.0, m_bw - 1), std::clamp(p.y(), 0.0, m_bh - 1)));
    if (control) { // the rectangle moves instead of growing
        // The first corner moves by as much as the pointer did since the last event, so the size
        // holds until a border is met. The added 0.5 stops the truncation from losing a cell to
        // rounding.
        const QPointF moved = m_gFirstMousePoint + (q - m_gLastMousePoint) + QPointF(0.5, 0.5);
        m_gFirstMousePoint = snap(moved);
    }
    m_gFirstMousePoint =
        QPointF(std::clamp(m_gFirstMousePoint.x(), 0.0, m_bw - 1), std::clamp(m_gFirstMousePoint.y(), 0.0, m_bh - 1));
    m_gLastMousePoint = q;
    const QPointF a = m_gFirstMousePoint;
    const double ox = std::trunc(std::min(a.x(), q.x()) / cw + 0.5) * cw;
    const double oy = std::trunc(std::min(a.y(), q.y()) / ch + 0.5) * ch;
    // Both end cells count: with cells 5 wide, corners at 10 and 25 give 3 + 1 cells, a width of
    // 20.
    const double w = std::trunc(std::fabs(q.x() - a.x()) / cw + 1.5) * cw;
    const double h = std::trunc(std::fabs(q.y() - a.y()) / ch + 1.5) * ch;
    m_rect = QRectF(ox, oy, w, h);
    // An origin of 10 is two cells in, so a range starting at 201 becomes 203 with length 4.
    m_tempX = DotRange{qint64(ox / cw + 0.5) + m_x.location, qint64(w / cw + 0.99999)}.clampedTo(m_nX);
    // Y residues are counted from the top: with a height of 500, cells of 5, oy = 400 and h = 50,
    // the range starts 10 residues further on.
    m_tempY = DotRange{qint64((m_bh - oy - h) / ch + 0.5) + m_y.location, qint64(h / ch + 0.99999)}.clampedTo(m_nY);
}

void DotBlotZoom::mouseUp(bool doubleClick) {
    m_dragging = false;
    m_rect = QRectF();
    if (doubleClick) {
        m_x = DotRange{1, m_nX}.clampedTo(m_nX);
        m_y = DotRange{1, m_nY}.clampedTo(m_nY);
    } else {
        // mouseDown set the pending ranges to the current ones, so a click without dragging
        // changes nothing.
        m_x = m_tempX;
        m_y = m_tempY;
    }
    m_tempX = m_x;
    m_tempY = m_y;
}
