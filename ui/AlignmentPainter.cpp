/*
 * Paints a DrawList through a QPainter, onto raster targets or as vector output. paint() prepares
 * the glyph cache and then goes one of two ways: with m_vectorGlyphs it breaks cell runs into
 * single ops and batches fills and glyphs; otherwise it leaves out ops beyond the clip and copies
 * or draws residues with the help of m_cache. deviceRows() serves the clip test, and
 * cellsFromCache() settles once per paint how the cell runs are drawn. Ops are painted in list
 * order, which the batching respects by flushing before any op it doesn't collect.
 */
#include "ui/AlignmentPainter.h"

#include "ui/EpsWriter.h"

#include <QGlyphRun>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <cstring>

namespace {
// fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor qColor(PackedColor c) {
    return QColor::fromRgba(c);
}
} // namespace

// Gives the top and bottom device rows an op may touch, widened so that the clip test errs towards
// painting. A polyline between rows 10 and 20 with a line width of 1 gives 6 to 24.
std::pair<double, double> AlignmentPainter::deviceRows(const DrawOp& op) const {
    if (op.kind == DrawOp::Polyline || op.kind == DrawOp::Polygon) {
        if (op.points.empty()) return {1, 0};
        double top = toDevice(op.points[0].x(), op.points[0].y(), 0, 0).y(), bottom = top;
        for (const QPointF& p : op.points) {
            const double y = toDevice(p.x(), p.y(), 0, 0).y();
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        return {top - 2 * op.lineWidth - 2, bottom + 2 * op.lineWidth + 2};
    }
    const QRectF r = toDevice(op.x, op.y, op.w, op.h);
    // Kinds that hold glyphs or text get a wide margin, because ink may reach beyond the box: a
    // height of 12 adds 16 rows above and below.
    const double m = op.kind == DrawOp::Fill ? 1 : op.kind == DrawOp::Outline ? op.lineWidth + 1 : op.h + 4;
    return {r.top() - m, r.bottom() + m};
}

// True only if at least one cell run lies in the clip rows and every run and single glyph there
// passes its cache test. One refusal decides for the whole list, so that all runs of a paint are
// drawn the same way.
bool AlignmentPainter::cellsFromCache(const DrawList& list, qreal dpr, double clipTop, double clipBottom) {
    bool any = false;
    for (const DrawOp& op : list.ops) {
        const auto [top, bottom] = deviceRows(op);
        if (bottom < clipTop || top > clipBottom) continue;
        if (op.kind == DrawOp::Cells) {
            any = true;
            const auto cellRect = [&](qsizetype k) { return toDevice(op.x + double(k) * op.w, op.y, op.w, op.h); };
            if (!cellRunFromCells(*m_cache, op, cellRect, dpr)) return false;
        } else if (op.kind == DrawOp::Glyph) {
            if (!glyphStaysInCell(*m_cache, op, toDevice(op.x, op.y, op.w, op.h), dpr)) return false;
        }
    }
    return any;
}

std::shared_ptr<const DrawImage> AlignmentPainter::drawImage(const QImage& image) {
    auto out = std::make_shared<DrawImage>();
    // imageOf() reads the pixels back as this same premultiplied format, so the two must change
    // together.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out->width = argb.width();
    out->height = argb.height();
    out->pixels.resize(size_t(argb.width()) * size_t(argb.height()));
    // Copied line by line, because the target is packed without padding and a QImage is addressed
    // by scan line.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out->pixels.data() + size_t(y) * size_t(argb.width()), argb.constScanLine(y),
                    size_t(argb.width()) * 4);
    return out;
}

QImage AlignmentPainter::imageOf(const DrawImage& image) {
    // This QImage only wraps the pixels and copies nothing, so the DrawImage must outlive it.
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

void AlignmentPainter::drawText(QPainter& painter, const QRectF& r, const QString& text, double ascent) {
    const QPointF baseline(r.x(), r.y() + ascent);
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    // Kept layouts serve Latin-1 text on raster targets only; everything else goes through the
    // painter's own text drawing.
    if (!m_keepLayouts || m_vectorGlyphs || !latin1) return painter.drawText(baseline, text);
    if (m_plainTarget && copyTextOverPlain(*m_plainTarget, *m_cache, m_plainClip, text,
                                           PackedColor(painter.pen().color().rgba()), r.topLeft()))
        return;
    // Bounds the memory by dropping all entries at once. The key is the text alone, so an entry
    // holds only for the m_font it was laid out with.
    if (m_texts.size() > 4096) m_texts.clear();
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        QTextLayout layout(text, m_font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough that the text never wraps, since only this one line is created.
        line.setLineWidth(1e9);
        layout.endLayout();
        it = m_texts.insert(text, KeptText{layout.glyphRuns(), line.ascent()});
    }
    // The runs' baseline lies an ascent of their own below the top of the line.
    for (const QGlyphRun& run : it->runs)
        painter.drawGlyphRun(baseline - QPointF(0, it->ascent), run);
}

void AlignmentPainter::paint(QPainter& painter, const DrawList& list) {
    painter.setFont(m_font);
    const QFontMetricsF& fm = m_metrics.metrics(m_docFont);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Must come before cellsFromCache() and any glyph drawing, which rely on the cache being set
    // up for this font and pixel ratio.
    m_cache->prepare(m_font, fm, dpr);
    if (m_vectorGlyphs &&
        std::any_of(list.ops.begin(), list.ops.end(), [](const DrawOp& op) { return op.kind == DrawOp::Cells; })) {
        // The list is painted again with its cell runs expanded. expandCellRun() must not add
        // Cells ops itself, or this would recurse without end.
        DrawList cells;
        cells.ops.reserve(list.ops.size());
        for (const DrawOp& op : list.ops)
            if (op.kind == DrawOp::Cells)
                expandCellRun(op, cells.ops);
            else
                cells.ops.push_back(op);
        paint(painter, cells);
        return;
    }
    // Under a clip (the bands a change touched) what lies wholly outside it is left out.
    double clipTop = -1e300, clipBottom = 1e300;
    // Only without a transform do the clip's logical coordinates agree with the rows from
    // deviceRows(). A clip from row 100 with height 50 has bottom() 149, and the limits become 99
    // and 151.
    if (!m_vectorGlyphs && painter.hasClipping() && painter.worldTransform().isIdentity()) {
        const QRect clip = painter.clipBoundingRect().toAlignedRect();
        clipTop = clip.top() - 1;
        clipBottom = clip.bottom() + 2;
    }
    const bool fromCells = !m_vectorGlyphs && cellsFromCache(list, dpr, clipTop, clipBottom);
    // Where residues may be copied from cells of the colour under them: a plain image, a clip of
    // one rectangle or none.
    QImage* plainTarget = m_keepLayouts && !m_vectorGlyphs && dpr == 1 ? directCellTarget(painter) : nullptr;
    QRect plainClip;
    if (plainTarget) {
        plainClip = plainTarget->rect();
        if (painter.hasClipping()) {
            const QRegion clip = painter.clipRegion();
            plainClip = clip.rectCount() == 1 ? plainClip.intersected(clip.boundingRect()) : QRect();
        }
    }
    // Kept in members for drawText(), which tries the direct copy as well.
    m_plainTarget = plainTarget;
    m_plainClip = plainClip;

    // Vector output batches what lies side by side: the cell fills (one colour following on a line make
    // one rectangle), then the residues on them, one run per colour. Anything else ends a batch.
    QRawFont raw;
    if (m_vectorGlyphs) raw = QRawFont::fromFont(m_font);
    // Null for other vector devices, which then get glyph runs instead of characters.
    EpsWriter* eps = m_vectorGlyphs ? dynamic_cast<EpsWriter*>(painter.device()) : nullptr;
    QHash<char16_t, quint32> glyphOf; // glyph indexes
    struct Run {
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
        QString text;
    };
    std::vector<std::pair<PackedColor, Run>> runs; // by colour, in order of first use
    std::vector<std::pair<QRectF, PackedColor>> fills;
    // Fills go out before the glyphs, or they would cover the residues standing on them.
    auto flushAll = [&] {
        for (const auto& [rect, color] : fills)
            painter.fillRect(rect, qColor(color));
        fills.clear();
        for (auto& [color, run] : runs) {
            if (eps) {
                eps->drawCharacters(painter, m_font, run.text, run.positions, qColor(color));
            } else {
                QGlyphRun glyphs;
                glyphs.setRawFont(raw);
                glyphs.setGlyphIndexes(run.glyphs);
                glyphs.setPositions(run.positions);
                painter.setPen(qColor(color));
                painter.drawGlyphRun(QPointF(0, 0), glyphs);
            }
        }
        runs.clear();
    };

    for (const DrawOp& op : list.ops) {
        if (clipBottom < 1e300) {
            const auto [top, bottom] = deviceRows(op);
            if (bottom < clipTop || top > clipBottom) continue;
        }
        const QRectF r = toDevice(op.x, op.y, op.w, op.h);
        if (m_vectorGlyphs && op.kind == DrawOp::Fill) {
            // Only the last fill is compared. Cells from 10 to 20 and 20 to 30 of one colour
            // become a single rectangle from 10 to 30, while the colours A, A, B, A give three.
            // The small tolerance absorbs rounding in the positions.
            if (!fills.empty()) {
                auto& [last, color] = fills.back();
                if (op.color == color && r.y() == last.y() && r.height() == last.height() &&
                    std::abs(r.x() - last.right()) < 1e-6) {
                    last.setRight(r.right());
                    continue;
                }
            }
            // Cell fills lie beside each other, never over another cell's residue: they may go first.
            fills.emplace_back(r, op.color);
            continue;
        }
        // If no raw font could be made, the glyph falls through to the switch and is drawn by the
        // cache.
        if (m_vectorGlyphs && op.kind == DrawOp::Glyph && raw.isValid()) {
            auto it = glyphOf.find(op.glyph);
            if (it == glyphOf.end()) {
                const QVector<quint32> g = raw.glyphIndexesForString(QString(QChar(op.glyph)));
                it = glyphOf.insert(op.glyph, g.isEmpty() ? 0 : g.first());
            }
            auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& e) { return e.first == op.color; });
            if (run == runs.end()) run = runs.insert(runs.end(), {op.color, Run{}});
            // Placed as the residue images are: their top left on whole points.
            const double top = std::round(r.y() + (r.height() - std::max(1.0, std::ceil(fm.height()))) / 2);
            // Glyphs, text and positions grow together, so that one index means the same residue
            // in all three. For a cell at x 10, y 100, 8 wide and 16 high, with an advance of 6
            // and a font height of 13.2, the glyph starts at x 11 and its baseline lies an ascent
            // below 101.
            run->second.glyphs << *it;
            run->second.text += QChar(op.glyph);
            run->second.positions << QPointF(
                std::round(r.x() + (r.width() - fm.horizontalAdvance(QChar(op.glyph))) / 2), top + fm.ascent());
            continue;
        }
        // What was collected so far comes earlier in the list and must lie beneath this op. On
        // raster targets nothing is collected and this does nothing.
        flushAll();
        switch (op.kind) {
        case DrawOp::Fill:
            painter.fillRect(r, qColor(op.color));
            break;
        case DrawOp::Glyph:
            // The direct copy may refuse by returning false, and the cache then draws the glyph
            // through the painter.
            if (!plainTarget || !copyGlyphOverPlain(*plainTarget, *m_cache, plainClip, op.glyph, op.color, r))
                m_cache->drawGlyph(painter, op.glyph, op.color, r);
            break;
        case DrawOp::Cells:
            paintCellRun(
                painter, *m_cache, op, [&](qsizetype k) { return toDevice(op.x + double(k) * op.w, op.y, op.w, op.h); },
                fromCells);
            break;
        case DrawOp::Text:
            painter.setPen(qColor(op.color));
            drawText(painter, r, op.text, fm.ascent());
            break;
        case DrawOp::Outline:
        case DrawOp::Polyline: {
            QPen pen(qColor(op.color), op.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (op.kind == DrawOp::Outline) {
                painter.drawRect(r);
            } else {
                // Points count y upwards while the device counts it downwards: with a height of
                // 500 and no origin offset, y 120 lands on 380.
                QPolygonF line;
                for (const QPointF& p : op.points)
                    line << QPointF(p.x() - m_originX, m_height - p.y() - m_originY);
                painter.drawPolyline(line);
            }
            break;
        }
        case DrawOp::Polygon: {
            QPen pen(qColor(op.color), op.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(qColor(op.color));
            QPolygonF shape;
            for (const QPointF& p : op.points)
                shape << QPointF(p.x() - m_originX, m_height - p.y() - m_originY);
            painter.drawPolygon(shape);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case DrawOp::Image:
            // An op without an image, or with an empty one, paints nothing.
            if (op.image && op.image->width > 0 && op.image->height > 0) painter.drawImage(r, imageOf(*op.image));
            break;
        }
    }
    // A list that ends in fills or glyphs still has its last batch waiting here.
    flushAll();
    // The pointer is good only while this painter is at work on its image.
    m_plainTarget = nullptr;
}
