#include "ui/AlignmentPainter.h"

#include "ui/EpsWriter.h"

#include <QGlyphRun>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>

#include <cmath>
#include <cstring>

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

std::shared_ptr<const DrawImage> AlignmentPainter::drawImage(const QImage& image) {
    auto out = std::make_shared<DrawImage>();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out->width = argb.width();
    out->height = argb.height();
    out->pixels.resize(size_t(argb.width()) * size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out->pixels.data() + size_t(y) * size_t(argb.width()), argb.constScanLine(y),
                    size_t(argb.width()) * 4);
    return out;
}

QImage AlignmentPainter::imageOf(const DrawImage& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

void AlignmentPainter::paint(QPainter& painter, const DrawList& list) {
    painter.setFont(m_font);
    const QFontMetricsF& fm = m_metrics.metrics(m_docFont);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    // Vector output batches what lies side by side: the cell fills (one colour following on a line make
    // one rectangle), then the residues on them, one run per colour. Anything else ends a batch.
    QRawFont raw;
    if (m_vectorGlyphs) raw = QRawFont::fromFont(m_font);
    EpsWriter* eps = m_vectorGlyphs ? dynamic_cast<EpsWriter*>(painter.device()) : nullptr;
    QHash<char16_t, quint32> glyphOf; // glyph indexes
    struct Run {
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
        QString text;
    };
    std::vector<std::pair<PackedColor, Run>> runs; // by colour, in order of first use
    std::vector<std::pair<QRectF, PackedColor>> fills;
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
        const QRectF r = toDevice(op.x, op.y, op.w, op.h);
        if (m_vectorGlyphs && op.kind == DrawOp::Fill) {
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
            run->second.glyphs << *it;
            run->second.text += QChar(op.glyph);
            run->second.positions << QPointF(
                std::round(r.x() + (r.width() - fm.horizontalAdvance(QChar(op.glyph))) / 2), top + fm.ascent());
            continue;
        }
        flushAll();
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
        case DrawOp::Image:
            if (op.image && op.image->width > 0 && op.image->height > 0) painter.drawImage(r, imageOf(*op.image));
            break;
        }
    }
    flushAll();
}
