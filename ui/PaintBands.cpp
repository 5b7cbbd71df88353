/*
 * Finds which horizontal strips of an image need repainting by comparing hashes of the drawing
 * operations touching them. The caller takes the hashes of the new list, asks for the changed
 * region, and only then keeps them, since keeping first would compare the list with itself.
 */
#include "ui/PaintBands.h"

#include <QHash>

#include <cmath>
#include <cstring>

namespace {
quint64 mix(quint64 h, quint64 v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0x100000001b3ull;
}
// Compares exact bits: 0.0 and -0.0 differ, which costs at most a needless repaint.
quint64 bitsOf(double v) {
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The operation as the painter places it on the device: a view that grew at the bottom draws the
// same pixels at the same place with other view coordinates.
quint64 opHash(const DrawOp& op, const AlignmentPainter& painter) {
    // A field that affects the pixels must be mixed in here, or its change goes unnoticed.
    quint64 h = mix(op.kind, op.glyph);
    h = mix(h, op.color);
    h = mix(h, quint64(op.fill) << 1 | quint64(op.filled));
    const QRectF r = painter.toDevice(op.x, op.y, op.w, op.h);
    for (double v : {r.x(), r.y(), r.width(), r.height(), op.lineWidth})
        h = mix(h, bitsOf(v));
    h = mix(h, qHash(op.text));
    for (const QPointF& p : op.points) {
        const QRectF d = painter.toDevice(p.x(), p.y(), 0, 0);
        h = mix(mix(h, bitsOf(d.x())), bitsOf(d.y()));
    }
    return h;
}
} // namespace

std::vector<quint64> PaintBands::hashes(const DrawList& list, const AlignmentPainter& painter, int height) const {
    const int bands = std::max(0, (height + kBandHeight - 1) / kBandHeight);
    std::vector<quint64> out(size_t(bands), 0);
    for (const DrawOp& op : list.ops) {
        const auto [top, bottom] = painter.deviceRows(op);
        // Both ends count: rows 10 to 16 touch bands 1 and 2.
        const int first = std::max(0, int(std::floor(top / kBandHeight)));
        const int last = std::min(bands - 1, int(std::floor(bottom / kBandHeight)));
        if (first > last) continue;
        const quint64 h = opHash(op, painter);
        for (int b = first; b <= last; ++b)
            out[size_t(b)] = mix(out[size_t(b)], h);
    }
    return out;
}

QRegion PaintBands::changedRegion(const std::vector<quint64>& now, int width) const {
    QRegion region;
    // Nothing kept yet also lands here, so a first paint covers all bands.
    const bool all = now.size() != m_kept.size();
    for (size_t b = 0; b < now.size();) {
        if (!all && now[b] == m_kept[b]) {
            ++b;
            continue;
        }
        size_t e = b;
        while (e < now.size() && (all || now[e] != m_kept[e]))
            ++e;
        // Neighbouring bands merge: 2 to 4 give one rectangle at y 16, 24 high.
        region += QRect(0, int(b) * kBandHeight, width, int(e - b) * kBandHeight);
        b = e;
    }
    return region;
}
