#include "ui/AlignmentPainter.h"

#include <QGlyphRun>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>

#include <cmath>

namespace {
QColor qColor(PackedColor c) {
    return QColor::fromRgba(c);
}
} // namespace

// Residues are drawn from small images of each character and colour: a view repaints thousands
// of cells, and copying an image is much cheaper than laying out text.
const QImage& AlignmentPainter::glyphImage(char16_t ch, PackedColor color, qreal dpr) {
    const quint64 key = quint64(ch) << 32 | color;
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end()) return it.value();
    const QFontMetricsF& fm = m_metrics.metrics(m_docFont);
    const QString text = QString(QChar(ch));
    const QSizeF size(std::max(1.0, std::ceil(fm.horizontalAdvance(text))), std::max(1.0, std::ceil(fm.height())));
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(m_font);
    p.setPen(qColor(color));
    p.drawText(QPointF(0, fm.ascent()), text);
    p.end();
    return m_glyphs.insert(key, image).value();
}

void AlignmentPainter::paint(QPainter& painter, const DrawList& list) {
    painter.setFont(m_font);
    const QFontMetricsF& fm = m_metrics.metrics(m_docFont);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    // Vector residues: runs of one colour on one baseline go as one glyph run.
    QRawFont raw;
    QHash<char16_t, quint32> glyphOf; // glyph indexes
    QVector<quint32> runGlyphs;
    QVector<QPointF> runPositions;
    PackedColor runColor = 0;
    double runBaseline = 0;
    auto flush = [&] {
        if (runGlyphs.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(runPositions);
        painter.setPen(qColor(runColor));
        painter.drawGlyphRun(QPointF(0, 0), run);
        runGlyphs.clear();
        runPositions.clear();
    };
    if (m_vectorGlyphs) raw = QRawFont::fromFont(m_font);

    for (const DrawOp& op : list.ops) {
        const QRectF r = toDevice(op.x, op.y, op.w, op.h);
        if (m_glyphsAsText && op.kind == DrawOp::Glyph) {
            flush();
            const QString text(QChar(op.glyph));
            const double top = std::round(r.y() + (r.height() - std::max(1.0, std::ceil(fm.height()))) / 2);
            painter.setPen(qColor(op.color));
            painter.drawText(
                QPointF(std::round(r.x() + (r.width() - fm.horizontalAdvance(text)) / 2), top + fm.ascent()), text);
            continue;
        }
        if (m_vectorGlyphs && op.kind == DrawOp::Glyph && raw.isValid()) {
            auto it = glyphOf.find(op.glyph);
            if (it == glyphOf.end()) {
                const QVector<quint32> g = raw.glyphIndexesForString(QString(QChar(op.glyph)));
                it = glyphOf.insert(op.glyph, g.isEmpty() ? 0 : g.first());
            }
            // Placed as the residue images are: their top left on whole points.
            const double top = std::round(r.y() + (r.height() - std::max(1.0, std::ceil(fm.height()))) / 2);
            const double baseline = top + fm.ascent();
            if (!runGlyphs.isEmpty() && (op.color != runColor || baseline != runBaseline)) flush();
            runColor = op.color;
            runBaseline = baseline;
            runGlyphs << *it;
            runPositions << QPointF(std::round(r.x() + (r.width() - fm.horizontalAdvance(QChar(op.glyph))) / 2),
                                    baseline);
            continue;
        }
        flush();
        switch (op.kind) {
        case DrawOp::Fill:
            painter.fillRect(r, qColor(op.color));
            break;
        case DrawOp::Glyph: {
            const QImage& img = glyphImage(op.glyph, op.color, dpr);
            const QSizeF size = QSizeF(img.size()) / dpr;
            const double tw = fm.horizontalAdvance(QChar(op.glyph));
            // Centred in the cell: x + (width - text width) / 2, y + (height - text height) / 2.
            const QPointF at(r.x() + (r.width() - tw) / 2, r.y() + (r.height() - size.height()) / 2);
            painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), img);
            break;
        }
        case DrawOp::Text:
            painter.setPen(qColor(op.color));
            painter.drawText(QPointF(r.x(), r.y() + fm.ascent()), op.text);
            break;
        case DrawOp::Outline:
        case DrawOp::Polyline: {
            QPen pen(qColor(op.color), op.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (op.kind == DrawOp::Outline) {
                painter.drawRect(r);
            } else {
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
        }
    }
    flush();
}
