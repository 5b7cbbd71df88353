#include "ui/PlasmidMapPainter.h"

#include "ui/ColorConversion.h"
#include "ui/EpsStream.h"
#include "ui/EpsWriter.h"
#include "ui/QtTextMetrics.h"

#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QSaveFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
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

// The glyphs' outlines of each face and size, as the screen fills them; one cache per painting thread.
class GlyphOutlines {
public:
    // The outline of a run in its text space (y down, the baseline's start at the origin).
    QPainterPath outline(const MapTextRun& run) {
        Face& face = faceOf(run.font);
        QPainterPath out;
        if (!face.raw.isValid()) return out;
        const auto glyphs = face.raw.glyphIndexesForString(run.text);
        const auto advances = face.raw.advancesForGlyphIndexes(glyphs);
        double x = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            auto it = face.paths.find(glyphs[i]);
            if (it == face.paths.end()) it = face.paths.insert(glyphs[i], face.raw.pathForGlyph(glyphs[i]));
            out.addPath(it.value().translated(x, 0));
            x += advances.value(i).x();
        }
        return out;
    }

    QRawFont raw(const Font& font) { return faceOf(font).raw; }

private:
    struct Face {
        QRawFont raw;
        QHash<quint32, QPainterPath> paths;
    };
    Face& faceOf(const Font& font) {
        const QString key = keyOf(font);
        auto it = m_faces.find(key);
        if (it == m_faces.end()) it = m_faces.insert(key, Face{QRawFont::fromFont(mapQFont(font)), {}});
        return it.value();
    }
    QHash<QString, Face> m_faces;
};

// On the screen texts are filled outlines placed by their advances, as in an EPS; unlike Qt's glyph
// rendering they need no lock on the font file, so bands of the picture paint them at once.
void drawGlyphs(QPainter& p, const MapTextRun& run, const QTransform& base, const QColor& color) {
    thread_local GlyphOutlines outlines;
    p.setTransform(textTransform(run) * base);
    p.fillPath(outlines.outline(run), color);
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

bool writePlasmidMapEps(const PlasmidMapPicture& pic, const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // The painter's marks in the same order, in device coordinates (y down from the frame's top left).
    // The page is whole points, as the screen's image is whole pixels, so that they lie on one grid;
    // what reaches beyond it is cut, as on the screen.
    const QSizeF page(std::ceil(pic.frame.width()), std::ceil(pic.frame.height()));
    EpsStream eps(file, page, Font{});
    eps.clipTo(QRectF(QPointF(0, 0), page));
    GlyphOutlines faces;
    const QTransform view(1, 0, 0, -1, 0, pic.frame.height());
    auto text = [&](const MapTextRun& run, const QTransform& base, const Color& color) {
        eps.showText(run.font, faces.raw(run.font), run.text, textTransform(run) * base, packColor(color));
    };
    QPainterPath background;
    background.addRect(view.mapRect(QRectF(QPointF(0, 0), pic.frame)));
    eps.fillPath(background, packColor(pic.background));
    for (const MapViewText& t : pic.texts)
        text(t.run, view, t.color);
    if (pic.scaleBar) {
        QPainterPath bar;
        bar.addRect(view.mapRect(*pic.scaleBar));
        eps.fillPath(bar, packColor(pic.scaleBarColor));
    }
    const QTransform map = QTransform::fromTranslate(pic.offset.x(), pic.offset.y()) * view;
    for (const MapPathDic& e : pic.pathArray) {
        if (!eps.supported()) break;
        if (!e.Path.elements().empty()) {
            const QPainterPath shape = map.map(qPath(e.Path));
            if (e.stroke)
                eps.strokePath(shape, e.lineWidth, packColor(e.Color));
            else
                eps.fillPath(shape, packColor(e.Color));
        }
        for (const MapTextRun& run : e.Path.texts())
            text(run, map, e.Color);
    }
    const bool written = eps.finish();
    if (!eps.supported()) {
        file.cancelWriting();
        EpsWriter cairo(pic.frame);
        {
            QPainter p(&cairo);
            paintPlasmidMap(p, pic, true);
        }
        return cairo.write(path, error);
    }
    if (!written || !file.commit()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

QImage renderPlasmidMap(const PlasmidMapPicture& pic, qreal dpr) {
    const QSize size(int(std::ceil(pic.frame.width() * dpr)), int(std::ceil(pic.frame.height() * dpr)));
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // Bands of rows painted at once by the threads of one long-lived pool (their fonts stay loaded),
    // each straight into the image's memory.
    // The pool is never torn down: its threads' font caches must not outlive the application's fonts.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setExpiryTimeout(-1);
        return p;
    }();
    const int bands = std::clamp(std::min(4, QThread::idealThreadCount()), 1, std::max(1, image.height() / 128));
    pool->setMaxThreadCount(std::max(1, bands - 1));
    auto band = [&](int k) {
        const int y0 = image.height() * k / bands, y1 = image.height() * (k + 1) / bands;
        QImage part(image.scanLine(y0), image.width(), y1 - y0, int(image.bytesPerLine()), image.format());
        part.fill(Qt::transparent);
        QPainter p(&part);
        p.translate(0, -y0);
        p.scale(dpr, dpr);
        paintPlasmidMap(p, pic);
    };
    QSemaphore done;
    for (int k = 1; k < bands; ++k)
        pool->start([&band, &done, k] {
            band(k);
            done.release();
        });
    band(0);
    done.acquire(bands - 1);
    image.setDevicePixelRatio(dpr);
    return image;
}
