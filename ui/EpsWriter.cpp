/*
 * Replays what a QPainter draws onto a cairo PostScript surface, whose bytes stream into a byte
 * array held by the paint engine. The painter's pen, brush, transform and opacity are only stored
 * when they change and are applied afresh at each drawing call. Text takes its own route: a Qt
 * font is resolved through fontconfig to a font file, and both the cairo face and the raw font
 * giving glyph indexes and advances are made from that file. The PostScript is complete only once
 * the painter has ended, so the bytes are taken or written to disk after that.
 */
#include "ui/EpsWriter.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QRawFont>
#include <QSaveFile>
#include <QTextItem>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>

namespace {
// The closure is the engine's byte array. cairo can call this as late as the finishing of the
// surface in release(), so the array has to outlive the surface.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), int(length));
    return CAIRO_STATUS_SUCCESS;
}

// Both libraries keep the x image of a vector in the first pair and the y image in the second, so
// the members go over in Qt's order. Only the affine part is carried; m13, m23 and m33 have no
// place in a cairo matrix.
cairo_matrix_t cairoMatrix(const QTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
    return m;
}

// The painter's opacity multiplies the colour's own alpha: alpha 0.5 at opacity 0.5 paints at
// 0.25.
void setColor(cairo_t* cr, const QColor& c, qreal opacity) {
    cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * opacity);
}

// Replaces cairo's current path. Points are transformed by the matrix in force as they are added,
// so the matrix must be set before this call. Closed subpaths need no special element, since Qt
// ends them with a line back to their start.
void addPath(cairo_t* cr, const QPainterPath& path) {
    cairo_new_path(cr);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            cairo_move_to(cr, e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            cairo_line_to(cr, e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a curve as three elements: the first control point here, then the second
            // control point and the end as data elements. Skipping two, plus the loop's own step,
            // lands on the element after the curve.
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}
} // namespace

// The flags given to the base class tell QPainter what the engine does itself. With
// PrimitiveTransform, for one, shapes arrive in the painter's logical coordinates and each drawing
// method has to apply m_transform.
class EpsPaintEngine : public QPaintEngine {
public:
    EpsPaintEngine()
        : QPaintEngine(PrimitiveTransform | PixmapTransform | PainterPaths | Antialiasing | AlphaBlend |
                       ConstantOpacity | BrushStroke) {}
    ~EpsPaintEngine() override { release(); }

    QByteArray output;
    // Must be set before the painter begins, because begin() creates the surface with it.
    QSizeF size;

    // Starts a fresh picture, dropping the bytes and faces of an earlier one. cairo reports
    // failure through objects in an error state, not null pointers, and a context made on a failed
    // surface carries its error, so the one status test at the end covers both.
    bool begin(QPaintDevice*) override {
        release();
        output.clear();
        m_surface = cairo_ps_surface_create_for_stream(appendTo, &output, size.width(), size.height());
        cairo_ps_surface_set_eps(m_surface, 1);
        m_cr = cairo_create(m_surface);
        // Outlines as they are: no hinting of shapes or advances (the page has no pixels).
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(m_cr, options);
        cairo_font_options_destroy(options);
        return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
    }
    // The status is read before release() destroys the context. Finishing the surface in there can
    // still append bytes, so clearing the output after a failure has to come last; an empty output
    // is then the sign of failure that write() looks for.
    bool end() override {
        if (!m_cr) return false;
        cairo_show_page(m_cr);
        const bool ok = cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
        release();
        if (!ok) output.clear();
        return ok;
    }
    Type type() const override { return User; }

    // Takes over only the parts flagged as changed; the others keep their last value. Nothing
    // reaches cairo until something is drawn.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags f = state.state();
        if (f & DirtyPen) m_pen = state.pen();
        if (f & DirtyBrush) m_brush = state.brush();
        if (f & DirtyTransform) m_transform = state.transform();
        if (f & DirtyOpacity) m_opacity = state.opacity();
    }

    void drawPath(const QPainterPath& path) override { paint(path, true); }
    // A polyline stays open and is never filled, whatever the brush; the other modes are closed
    // and go through both brush and pen.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        if (count <= 0) return;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode) path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        paint(path, mode != PolylineMode);
    }
    void drawRects(const QRectF* rects, int count) override {
        QPainterPath path;
        for (int i = 0; i < count; ++i)
            path.addRect(rects[i]);
        paint(path, true);
    }
    // Each line is a subpath of its own, so no joins appear between lines that happen to meet, and
    // the brush is left out.
    void drawLines(const QLineF* lines, int count) override {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        paint(path, false);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
        if (!m_cr || image.isNull() || sr.isEmpty()) return;
        // cairo's ARGB32 is premultiplied and native-endian, which is this Qt format. The surface
        // made next uses these pixels in place, so img has to live until that surface is
        // destroyed.
        QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cairo_surface_t* s = cairo_image_surface_create_for_data(img.bits(), CAIRO_FORMAT_ARGB32, img.width(),
                                                                 img.height(), int(img.bytesPerLine()));
        cairo_save(m_cr);
        const cairo_matrix_t m = cairoMatrix(m_transform);
        cairo_set_matrix(m_cr, &m);
        // Maps the source rectangle onto the target. With sr at (10, 0) sized 20 by 20 and r at
        // (100, 50) sized 40 by 40, the scale is 2 and the image is shifted by -10, so its column
        // 10 lands at x 100 and its column 30 at x 140. The clip keeps pixels outside sr from
        // showing.
        cairo_translate(m_cr, r.x(), r.y());
        cairo_scale(m_cr, r.width() / sr.width(), r.height() / sr.height());
        cairo_set_source_surface(m_cr, s, -sr.x(), -sr.y());
        cairo_rectangle(m_cr, 0, 0, sr.width(), sr.height());
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, m_opacity);
        cairo_restore(m_cr);
        cairo_surface_destroy(s);
    }
    void drawTextItem(const QPointF& p, const QTextItem& ti) override;

private:
    // Destroying the context first leaves the surface to be finished explicitly, which writes out
    // what is still pending. The faces go last; this drops only the engine's references, and cairo
    // may hold its own. Pointers are reset and the hash emptied, so repeated calls do nothing
    // more.
    void release() {
        if (m_cr) cairo_destroy(m_cr);
        m_cr = nullptr;
        if (m_surface) {
            cairo_surface_finish(m_surface);
            cairo_surface_destroy(m_surface);
        }
        m_surface = nullptr;
        for (const Face& face : std::as_const(m_faces))
            if (face.cairo) cairo_font_face_destroy(face.cairo);
        m_faces.clear();
    }
    // Fills first and strokes on top, as QPainter does. With `fill` false only the pen counts.
    // Everything happens between save and restore, so the matrix, colour and fill rule set here do
    // not reach the next call.
    void paint(const QPainterPath& path, bool fill) {
        if (!m_cr) return;
        cairo_save(m_cr);
        const cairo_matrix_t m = cairoMatrix(m_transform);
        cairo_set_matrix(m_cr, &m);
        addPath(m_cr, path);
        cairo_set_fill_rule(m_cr,
                            path.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        const bool brush = fill && m_brush.style() != Qt::NoBrush;
        const bool pen = m_pen.style() != Qt::NoPen;
        if (brush) {
            setColor(m_cr, m_brush.color(), m_opacity);
            if (pen)
                cairo_fill_preserve(m_cr);
            else
                cairo_fill(m_cr);
        }
        if (pen) {
            // Strokes go as filled outlines: a PostScript stroke is drawn one pixel bold by the
            // interpreter's stroke adjustment, a fill is drawn as it is on the screen.
            QPainterPathStroker stroker(m_pen);
            QPainterPath source = path;
            if (m_pen.widthF() <= 0 || m_pen.isCosmetic()) {
                cairo_identity_matrix(m_cr);
                source = m_transform.map(path);
                stroker.setWidth(std::max(1.0, m_pen.widthF()));
            }
            // The stroker took over the pen's dashes; this drops them, so the outline is that of a
            // continuous line.
            stroker.setDashPattern(Qt::SolidLine);
            addPath(m_cr, stroker.createStroke(source));
            // A stroke's outline can overlap itself at joins and crossings; the even-odd rule
            // would leave holes there, even when the source path asked for it.
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            setColor(m_cr, m_pen.color(), m_opacity);
            cairo_fill(m_cr);
        }
        // The current path is not among the things cairo_restore puts back, so with neither brush
        // nor pen it would otherwise be left over.
        cairo_new_path(m_cr);
        cairo_restore(m_cr);
    }
    // The font file fontconfig gives for a face, as a cairo font face and as Qt's raw font of that very
    // file (its glyph indexes are the file's); one per face and picture.
    struct Face {
        // A reference owned by the engine and dropped in release(). Null when no file was matched
        // or FreeType could not open it.
        cairo_font_face_t* cairo = nullptr;
        QString file;
        int index = 0;
        QHash<int, QRawFont> raw; // by pixel size
    };
    Face& faceOf(const QRawFont& raw);

public:
    void showCharacters(const QTransform& transform, const QFont& font, const QString& characters,
                        const QVector<QPointF>& positions, const QColor& color);

private:
    // The cairo face and the raw font of its file at the shown size, for a Qt font; null when none.
    const QRawFont* fileFontOf(const QFont& font, Face** face);

    cairo_surface_t* m_surface = nullptr;
    // Null outside begin() and end(); the drawing methods test it before they touch cairo.
    cairo_t* m_cr = nullptr;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    qreal m_opacity = 1;
    // Keyed by family and style. QHash may move its entries when it grows, so a pointer or
    // reference into it is good only until the next insertion.
    QHash<QString, Face> m_faces;
    // The raw font Qt picks for a font, by QFont::key(). Unlike m_faces it survives release() and
    // serves later pictures too.
    QHash<QString, QRawFont> m_shown;
};

// Looks the face up by family and style and remembers the answer, even a failed one, so a missing
// font is searched for once per picture. fontconfig returns the closest font it has, which may be
// a different face when the named one is not installed.
EpsPaintEngine::Face& EpsPaintEngine::faceOf(const QRawFont& raw) {
    const QString key = raw.familyName() + QLatin1Char('/') + raw.styleName();
    auto it = m_faces.find(key);
    if (it != m_faces.end()) return it.value();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(raw.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(raw.styleName().toUtf8().constData()));
    // FcFontMatch expects a pattern that has been through both substitutions; without them its
    // result is not reliable.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    Face face;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
        face.file = QString::fromUtf8(reinterpret_cast<const char*>(file));
        // One FreeType face per file, so that every size and turn of it is the same cairo font.
        // cairo keeps fonts in caches of its own beyond a picture: the library lives as long as the program.
        static FT_Library library = [] {
            FT_Library l = nullptr;
            return FT_Init_FreeType(&l) == 0 ? l : nullptr;
        }();
        // The cairo face does not own the FreeType face by itself. Attaching it as user data hands
        // it over: FT_Done_Face runs when cairo drops its last reference, possibly long after
        // release(). The key is static because its address is what identifies the entry.
        FT_Face ft = nullptr;
        if (library && FT_New_Face(library, reinterpret_cast<const char*>(file), face.index, &ft) == 0) {
            face.cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
            static const cairo_user_data_key_t key{};
            cairo_font_face_set_user_data(face.cairo, &key, ft, [](void* f) { FT_Done_Face(FT_Face(f)); });
        }
    }
    // The file name points into the match, so it is freed only after FreeType has opened the file.
    if (match) FcPatternDestroy(match);
    return m_faces.insert(key, face).value();
}

// Draws in the pen's colour, along a straight baseline. A font for which no usable file is found
// draws nothing.
void EpsPaintEngine::drawTextItem(const QPointF& p, const QTextItem& ti) {
    if (!m_cr || ti.text().isEmpty()) return;
    Face* face = nullptr;
    const QRawFont* raw = fileFontOf(ti.font(), &face);
    if (!raw) return;
    // Laid out by the file's own advances, from the item's point.
    const auto advances = raw->advancesForGlyphIndexes(raw->glyphIndexesForString(ti.text()));
    QVector<QPointF> positions;
    positions.reserve(advances.size());
    double x = p.x();
    // With the item at x 10 and advances 6, 7 and 5, the glyphs start at 10, 16 and 23.
    for (const QPointF& a : advances) {
        positions << QPointF(x, p.y());
        x += a.x();
    }
    showCharacters(m_transform, ti.font(), ti.text(), positions, m_pen.color());
}

// Goes from the Qt font to the raw font Qt would show, from its names to the font file, and from
// there to a raw font of that file. Null when any of these steps fails; *face is set only on
// success. Both pointers lead into the engine's hashes, so use them before asking for another
// font.
const QRawFont* EpsPaintEngine::fileFontOf(const QFont& font, Face** face) {
    const QString fontKey = font.key();
    auto known = m_shown.find(fontKey);
    if (known == m_shown.end()) known = m_shown.insert(fontKey, QRawFont::fromFont(font));
    const QRawFont& shown = known.value();
    if (!shown.isValid()) return nullptr;
    Face& f = faceOf(shown);
    if (!f.cairo) return nullptr;
    const int pixels = int(std::lround(shown.pixelSize()));
    auto cached = f.raw.find(pixels);
    if (cached == f.raw.end())
        cached = f.raw.insert(pixels, QRawFont(f.file, shown.pixelSize(), QFont::PreferNoHinting));
    if (!cached.value().isValid()) return nullptr;
    *face = &f;
    return &cached.value();
}

// The positions are baseline points in coordinates before `transform`, matched to the glyphs by
// index; where the counts differ, the surplus of either is dropped. Opacity comes from the
// engine's stored state.
void EpsPaintEngine::showCharacters(const QTransform& transform, const QFont& font, const QString& characters,
                                    const QVector<QPointF>& positions, const QColor& color) {
    if (!m_cr || characters.isEmpty()) return;
    Face* face = nullptr;
    const QRawFont* raw = fileFontOf(font, &face);
    if (!raw) return;
    const auto glyphs = raw->glyphIndexesForString(characters);
    std::vector<cairo_glyph_t> run;
    run.reserve(size_t(glyphs.size()));
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        run.push_back({glyphs[i], positions[i].x(), positions[i].y()});
    cairo_save(m_cr);
    const cairo_matrix_t m = cairoMatrix(transform);
    cairo_set_matrix(m_cr, &m);
    cairo_set_font_face(m_cr, face->cairo);
    cairo_set_font_size(m_cr, raw->pixelSize());
    setColor(m_cr, color, m_opacity);
    cairo_show_glyphs(m_cr, run.data(), int(run.size()));
    cairo_restore(m_cr);
}

// The transform is read from the painter, since the engine's own copy is refreshed only when
// updateState() is called. Nothing is drawn unless the painter is active on this device.
void EpsWriter::drawCharacters(const QPainter& painter, const QFont& font, const QString& characters,
                               const QVector<QPointF>& positions, const QColor& color) {
    m_engine->showCharacters(painter.combinedTransform(), font, characters, positions, color);
}

// Whole points, as the screen's pixels: the picture's top-left corner is the page's.
EpsWriter::EpsWriter(QSizeF size)
    : m_size(std::ceil(size.width()), std::ceil(size.height())), m_engine(std::make_unique<EpsPaintEngine>()) {
    m_engine->size = size;
}

// Defined here because the unique_ptr needs the complete engine class to delete it.
EpsWriter::~EpsWriter() = default;

QPaintEngine* EpsWriter::paintEngine() const {
    return m_engine.get();
}

QByteArray EpsWriter::data() const {
    return m_engine->output;
}

// QSaveFile writes to a temporary file and replaces the target at commit(). The conditions stop at
// the first failure, so a short write never reaches the commit.
bool EpsWriter::write(const QString& path, QString* error) const {
    QSaveFile file(path);
    const QByteArray bytes = data();
    const bool ok =
        !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error) *error = bytes.isEmpty() ? QStringLiteral("No picture was drawn.") : file.errorString();
    return ok;
}

// Reports 72 dots per inch, which makes one pixel one point and keeps font sizes in points equal
// to pixels. Millimetres follow from that: a width of 595 gives 595 * 25.4 / 72 = 209.9, so 210.
int EpsWriter::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return int(std::ceil(m_size.width()));
    case PdmHeight:
        return int(std::ceil(m_size.height()));
    case PdmWidthMM:
        return int(std::lround(m_size.width() * 25.4 / 72));
    case PdmHeightMM:
        return int(std::lround(m_size.height() * 25.4 / 72));
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 72;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt divides this value by the same scale to get the fractional ratio, so it stands for 1.
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
