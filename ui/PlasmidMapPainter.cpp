#include "ui/PlasmidMapPainter.h"

#include "ui/ColorConversion.h"
#include "ui/QtTextMetrics.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>

namespace {
QString keyOf(const Font& f) {
    return f.name + QLatin1Char('/') + QString::number(double(f.size));
}

// The map's texts are placed by their design advances, on screen as in EPS: no hinting, no kerning.
QFont mapQFont(const Font& font) {
    QFont f = qFontFromFont(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QTransform qTransform(const Affine& m) {
    return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

QPainterPath qPath(const MapPath& path) {
    QPainterPath out;
    for (const MapPath::Element& e : path.elements()) {
        switch (e.kind) {
        case MapPath::Move:
            out.moveTo(e.p[0]);
            break;
        case MapPath::Line:
            out.lineTo(e.p[0]);
            break;
        case MapPath::Cubic:
            out.cubicTo(e.p[0], e.p[1], e.p[2]);
            break;
        case MapPath::Close:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

// Text space has y up like the map; QPainter draws text with y down.
QTransform textTransform(const MapTextRun& run) {
    return QTransform(1, 0, 0, -1, 0, 0) * qTransform(run.matrix);
}

// Texts as text runs, for devices that keep text (EPS).
void drawRun(QPainter& p, const MapTextRun& run, const QTransform& base, const QColor& color) {
    p.setTransform(textTransform(run) * base);
    p.setFont(mapQFont(run.font));
    p.setPen(color);
    p.drawText(QPointF(0, 0), run.text);
}

// On the screen the glyphs are placed by their advances, as in an EPS, without shaping each text anew.
void drawGlyphs(QPainter& p, const MapTextRun& run, const QTransform& base, const QColor& color) {
    thread_local QHash<QString, QRawFont> fonts;
    const QString key = keyOf(run.font);
    auto it = fonts.find(key);
    if (it == fonts.end()) it = fonts.insert(key, QRawFont::fromFont(mapQFont(run.font)));
    const QRawFont& raw = it.value();
    if (!raw.isValid()) return;
    QGlyphRun glyphs;
    glyphs.setRawFont(raw);
    const auto indexes = raw.glyphIndexesForString(run.text);
    const auto advances = raw.advancesForGlyphIndexes(indexes);
    QVector<QPointF> positions; // QVector: the type both Qt 5 and Qt 6 take
    positions.reserve(indexes.size());
    double x = 0;
    for (const QPointF& a : advances) {
        positions.append(QPointF(x, 0));
        x += a.x();
    }
    glyphs.setGlyphIndexes(indexes);
    glyphs.setPositions(positions);
    p.setTransform(textTransform(run) * base);
    p.setPen(color);
    p.drawGlyphRun(QPointF(0, 0), glyphs);
}
} // namespace

const QFontMetricsF& QtMapTextMetrics::metrics(const Font& font) const {
    const QString key = keyOf(font);
    auto it = m_metrics.find(key);
    if (it == m_metrics.end()) it = m_metrics.insert(key, QFontMetricsF(mapQFont(font)));
    return it.value();
}

double QtMapTextMetrics::width(const Font& font, const QString& text) const {
    return metrics(font).horizontalAdvance(text);
}
double QtMapTextMetrics::height(const Font& font) const {
    return metrics(font).height();
}
double QtMapTextMetrics::ascent(const Font& font) const {
    return metrics(font).ascent();
}
double QtMapTextMetrics::descent(const Font& font) const {
    return metrics(font).descent();
}

bool QtMapTextMetrics::_checkFont(const Font& font, const QString& text) const {
    if (text.isEmpty()) return true;
    const QRawFont raw = QRawFont::fromFont(mapQFont(font));
    for (const QChar c : text)
        if (!c.isSpace() && !raw.supportsCharacter(c)) return false;
    return true;
}

Font QtMapTextMetrics::fallbackFont(const QString& text, float size) const {
#if QT_VERSION_MAJOR >= 6
    QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    families += QFontDatabase::families();
#else
    QFontDatabase db;
    QStringList families = db.families(QFontDatabase::Japanese);
    families += db.families();
#endif
    for (const QString& family : families) {
        Font f;
        f.name = QString(family).remove(QLatin1Char(' '));
        f.size = size;
        if (_checkFont(f, text)) return f;
    }
    Font none;
    none.size = size;
    return none;
}

void paintPlasmidMap(QPainter& p, const PlasmidMapPicture& pic, bool textAsText) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // View points, y up.
    const QTransform view = QTransform(1, 0, 0, -1, 0, pic.frame.height()) * p.transform();
    p.setTransform(view);
    p.fillRect(QRectF(QPointF(0, 0), pic.frame), qColorFromColor(pic.background));
    for (const MapViewText& t : pic.texts) {
        if (textAsText)
            drawRun(p, t.run, view, qColorFromColor(t.color));
        else
            drawGlyphs(p, t.run, view, qColorFromColor(t.color));
    }
    p.setTransform(view);
    if (pic.scaleBar) p.fillRect(*pic.scaleBar, qColorFromColor(pic.scaleBarColor));

    const QTransform map = QTransform::fromTranslate(pic.offset.x(), pic.offset.y()) * view;
    for (const MapPathDic& e : pic.pathArray) {
        const QColor color = qColorFromColor(e.Color);
        if (!e.Path.elements().empty()) {
            p.setTransform(map);
            const QPainterPath path = qPath(e.Path);
            if (e.stroke) {
                QPen pen(color, e.lineWidth);
                pen.setCapStyle(Qt::FlatCap);
                p.strokePath(path, pen);
            } else {
                p.fillPath(path, color);
            }
        }
        for (const MapTextRun& run : e.Path.texts()) {
            if (textAsText)
                drawRun(p, run, map, color);
            else
                drawGlyphs(p, run, map, color);
        }
    }
    p.restore();
}

QImage renderPlasmidMap(const PlasmidMapPicture& pic, qreal dpr) {
    const QSize size(int(std::ceil(pic.frame.width() * dpr)), int(std::ceil(pic.frame.height() * dpr)));
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintPlasmidMap(p, pic);
    return image;
}
