/*
 * Turns drawing operations into the text of a one-page EPS and sends it to a device in pieces, so
 * the picture is not held whole. The constructor writes the header, the drawing calls append to
 * one buffer, and finish() must come last to write the trailer and the rest of the buffer. The
 * remembered colour and font page mirror the interpreter's state, so whatever writes gsave or
 * grestore must reset or restore them. Glyph outlines are defined at first use and then shown by
 * number. Something that cannot be expressed clears m_supported, a short write sets m_failed, and
 * either makes finish() return false.
 */
#include "ui/EpsStream.h"

#include <QGlyphRun>
#include <QIODevice>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygonF>
#include <QStringList>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
// The buffer size from which an unforced flush() writes: 1 MiB.
constexpr qsizetype kFlushBytes = 1 << 20;

// Procedures of the page: rectangles, colours, paths, clips and the Type 3 font pages. A page of
// 256 glyphs is a font whose BuildChar runs the glyph's procedure from an array that grows as glyphs
// are defined.
constexpr char kProlog[] = "/AlxDict 32 dict def AlxDict begin\n"
                           "/R {rectfill} bind def /C {setrgbcolor} bind def /M {moveto} bind def\n"
                           "/m {moveto} bind def /l {lineto} bind def /c {curveto} bind def /h {closepath} bind def\n"
                           "/f {fill} bind def /ef {eofill} bind def /X {xshow} bind def\n"
                           "/re {4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} bind def\n"
                           "/K {newpath re clip newpath} bind def\n"
                           "/E 256 array def 0 1 255 {E exch /.notdef put} for\n"
                           "/P {exch dup 256 array def load << /FontType 3 /FontMatrix [1 0 0 1 0 0]\n"
                           " /FontBBox [0 0 0 0] /Encoding E /BuildChar {exch /G get exch get exec} bind >>\n"
                           " dup /G 4 -1 roll put 1 index exch definefont def} bind def\n"
                           "end\n";
// The fonts every PostScript interpreter has, with the Latin alphabet in their encoding.
bool isStandardFont(const QString& name) {
    // Built once, at the first call.
    static const QStringList names = {QStringLiteral("Courier"),
                                      QStringLiteral("Courier-Bold"),
                                      QStringLiteral("Courier-Oblique"),
                                      QStringLiteral("Courier-BoldOblique"),
                                      QStringLiteral("Helvetica"),
                                      QStringLiteral("Helvetica-Bold"),
                                      QStringLiteral("Helvetica-Oblique"),
                                      QStringLiteral("Helvetica-BoldOblique"),
                                      QStringLiteral("Helvetica-Narrow"),
                                      QStringLiteral("Helvetica-Narrow-Bold"),
                                      QStringLiteral("Helvetica-Narrow-Oblique"),
                                      QStringLiteral("Helvetica-Narrow-BoldOblique"),
                                      QStringLiteral("Times-Roman"),
                                      QStringLiteral("Times-Bold"),
                                      QStringLiteral("Times-Italic"),
                                      QStringLiteral("Times-BoldItalic"),
                                      QStringLiteral("AvantGarde-Book"),
                                      QStringLiteral("AvantGarde-BookOblique"),
                                      QStringLiteral("AvantGarde-Demi"),
                                      QStringLiteral("AvantGarde-DemiOblique"),
                                      QStringLiteral("Bookman-Light"),
                                      QStringLiteral("Bookman-LightItalic"),
                                      QStringLiteral("Bookman-Demi"),
                                      QStringLiteral("Bookman-DemiItalic"),
                                      QStringLiteral("NewCenturySchlbk-Roman"),
                                      QStringLiteral("NewCenturySchlbk-Italic"),
                                      QStringLiteral("NewCenturySchlbk-Bold"),
                                      QStringLiteral("NewCenturySchlbk-BoldItalic"),
                                      QStringLiteral("Palatino-Roman"),
                                      QStringLiteral("Palatino-Italic"),
                                      QStringLiteral("Palatino-Bold"),
                                      QStringLiteral("Palatino-BoldItalic"),
                                      QStringLiteral("ZapfChancery-MediumItalic")};
    // The comparison is exact and case-sensitive: "Times" alone is not in the list, so its text
    // would be drawn as outlines.
    return names.contains(name);
}

} // namespace

// The raw font and m_psName must be set before header() runs, because header() decides from them
// whether the interpreter's own font can be used.
EpsStream::EpsStream(QIODevice& out, QSizeF size, const Font& font)
    : m_out(out), m_size(size), m_docFont(font), m_font(qFontFromFont(font)) {
    // Without hinting the outlines and advances are not fitted to the pixels of a screen, which
    // suits a page that is scaled freely.
    QFont unhinted = m_font;
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    m_raw = QRawFont::fromFont(unhinted);
    // Id 0 is the document's font: pageOf() and the glyphs pushed with font 0 rely on its being
    // the first entry.
    m_fonts.push_back(m_raw);
    const QFontMetricsF& fm = m_metrics.metrics(m_docFont);
    // Whole points, at least 1: a font height of 13.2 counts as 14 when paint() centres a letter
    // in its cell.
    m_cellTextHeight = std::max(1.0, std::ceil(fm.height()));
    m_ascent = fm.ascent();
    m_buffer.reserve(kFlushBytes + 4096);
    if (isStandardFont(font.name)) m_psName = font.name.toLatin1();
    header();
}

// Writes nothing: text still buffered is lost unless finish() was called before.
EpsStream::~EpsStream() = default;

// Adds no separator, so the text must bring its own space or line end; number() does end with a
// space.
void EpsStream::word(const char* text) {
    m_buffer.append(text);
}

void EpsStream::number(double v, int places) {
    char digits[32];
    const double rounded = std::round(v);
    std::to_chars_result r;
    // Values this close to a whole number are written as one, whatever `places` says: 9.9996 gives
    // 10, and -0.0003 gives 0 without a sign.
    if (std::abs(v - rounded) < 5e-4) {
        r = std::to_chars(digits, digits + sizeof digits, qint64(rounded));
    } else {
        r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, places);
        while (r.ptr > digits && r.ptr[-1] == '0')
            --r.ptr;
    }
    m_buffer.append(digits, int(r.ptr - digits));
    m_buffer.append(' ');
}

// Unforced, it waits until the buffer has reached kFlushBytes. The buffer is emptied even when the
// write fell short, so memory stays bounded after an error; m_failed keeps the failure for
// finish().
void EpsStream::flush(bool force) {
    if (m_buffer.isEmpty() || (!force && m_buffer.size() < kFlushBytes)) return;
    if (m_out.write(m_buffer) != m_buffer.size()) m_failed = true;
    m_buffer.clear();
}

// The size is known from the start, so the bounding boxes can stand at the head of the file. The
// plain box takes whole numbers, rounded up so that nothing is cut: 595.28 by 100.5 gives 596 by
// 101, while the high-resolution box keeps the fractions. The dictionary begun here stays open
// until the "end" in finish().
void EpsStream::header() {
    const double w = m_size.width(), h = m_size.height();
    word("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Alignarix\n%%LanguageLevel: 2\n%%BoundingBox: 0 0 ");
    number(std::ceil(w));
    number(std::ceil(h));
    word("\n%%HiResBoundingBox: 0 0 ");
    number(w);
    number(h);
    word("\n%%EndComments\n%%BeginProlog\n");
    word(kProlog);
    word("%%EndProlog\n%%Page: 1 1\nAlxDict begin\n");
    // The device's coordinates: y down from the picture's top left.
    word("0 ");
    // The flip uses the same rounded height as the box: with a height of 100.5, y = 0 lands at
    // 101, the box's upper edge.
    number(std::ceil(h));
    word("translate 1 -1 scale\n");
    // With m_psName empty, pageOf() does not return -1, so "FN" is not selected without having
    // been defined.
    if (!m_psName.isEmpty() && m_raw.isValid())
        latinFont(m_psName, "AlxLatin", m_raw.pixelSize(), "FN");
    else
        m_psName.clear();
}

// Copies the font's dictionary without its FID entry, which belongs to the original font, and
// gives the copy an encoding array of its own. `as` is the name the copy is registered under,
// `name` the key that holds it scaled to `size`.
void EpsStream::latinFont(const QByteArray& psName, const QByteArray& as, double size, const QByteArray& name) {
    // Latin-1 as the screen shows it (straight quote, hyphen and grave accent), upright in the flipped page.
    m_buffer.append("/" + psName +
                    " findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} "
                    "forall\n/Encoding ISOLatin1Encoding 256 array copy dup 39 /quotesingle put dup 45 /hyphen put "
                    "dup 96 /grave put "
                    "def currentdict end /" +
                    as + " exch definefont [");
    number(size);
    word("0 0 ");
    // Size 12 gives the matrix [12 0 0 -12 0 0]; its negative height cancels the flip made in
    // header().
    number(-size);
    m_buffer.append("0 0] makefont /" + name + " exch def\n");
}

// Chooses the PostScript font for a glyph: -1 for the interpreter's own, which serves just the
// document font's printable Latin-1 characters, else the font id above the low 16 bits and the
// glyph's block of 256 below. Glyph 0x0345 of font 2 gives 2 << 16 | 3, and its place within that
// page is 0x45.
int EpsStream::pageOf(const Glyph& g) const {
    if (g.font == 0 && !m_psName.isEmpty() && ((g.ch >= 32 && g.ch < 127) || (g.ch >= 160 && g.ch < 256))) return -1;
    return g.font << 16 | int(g.index >> 8);
}

void EpsStream::setColor(PackedColor c) {
    // A repeated colour is left out, which is right only while m_color matches the interpreter;
    // m_colorSet is cleared wherever a gsave or grestore may have changed that.
    if (m_colorSet && c == m_color) return;
    m_color = c;
    m_colorSet = true;
    number(double((c >> 16) & 0xff) / 255.0);
    number(double((c >> 8) & 0xff) / 255.0);
    number(double(c & 0xff) / 255.0);
    word("C\n");
}

// Writes the path's elements without painting them; the caller writes newpath before and the fill
// operator after. With `close`, each subpath is closed before the next begins and at the end.
void EpsStream::pathOut(const QPainterPath& path, bool close) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (i > 0 && close) word("h ");
            number(e.x);
            number(e.y);
            word("m ");
            break;
        case QPainterPath::LineToElement:
            number(e.x);
            number(e.y);
            word("l ");
            break;
        case QPainterPath::CurveToElement: {
            // Qt keeps a cubic curve as three elements, this one and two of data, so all three are
            // read here and the two are skipped. A curve cut short ends the output.
            if (i + 2 >= path.elementCount()) return;
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            for (const QPainterPath::Element& p : {e, c2, end}) {
                number(p.x);
                number(p.y);
            }
            word("c ");
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (path.elementCount() > 0 && close) word("h ");
}

// Writes the glyph's drawing procedure the first time it is needed, and before it the font of its
// page if that is new. It must run before the string that uses the glyph is begun, since both go
// into the same buffer.
void EpsStream::defineGlyph(const Glyph& g) {
    const quint64 key = quint64(g.font) << 32 | g.index;
    // The record holds across paint() calls: grestore brings back the graphics state but leaves
    // dictionary entries and arrays as they are.
    if (m_defined.contains(key)) return;
    m_defined.insert(key);
    const int page = pageOf(g);
    if (!m_fontPages.contains(page)) {
        m_fontPages.insert(page);
        m_buffer.append("/G" + QByteArray::number(page) + " /F" + QByteArray::number(page) + " P\n");
    }
    // The outline in the device's orientation (y down), at the font's size in points.
    const QRawFont& raw = m_fonts[size_t(g.font)];
    // An invalid font gives an empty outline, and the glyph still gets a procedure.
    const QPainterPath path = raw.isValid() ? raw.pathForGlyph(g.index) : QPainterPath();
    const QRectF box = path.boundingRect();
    // The advance is given as 0 0 because xshow takes its steps from the array beside the string.
    // The box is rounded outwards, as setcachedevice needs one that holds the whole outline. The
    // procedure sets no colour, so the glyph takes the current one.
    m_buffer.append("G" + QByteArray::number(page) + ' ' + QByteArray::number(g.index & 0xff) + " {0 0 ");
    number(std::floor(box.left()));
    number(std::floor(box.top()));
    number(std::ceil(box.right()));
    number(std::ceil(box.bottom()));
    word("setcachedevice newpath ");
    pathOut(path);
    word("f} put\n");
}

// Ids are positions in m_fonts, which only grows, so they stay valid in the font names already
// written to the file.
int EpsStream::fontIdOf(const QRawFont& raw) {
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == raw) return int(i);
    m_fonts.push_back(raw);
    return int(m_fonts.size() - 1);
}

// Cuts the glyphs into stretches of one font page and writes each as a hex string with an array of
// steps for xshow. Just the first glyph's y is written for a stretch, so its glyphs must share a
// baseline. An empty list writes nothing.
void EpsStream::show(std::vector<Glyph>& glyphs) {
    static constexpr char hex[] = "0123456789abcdef";
    size_t i = 0;
    while (i < glyphs.size()) {
        // One font at a time.
        const int page = pageOf(glyphs[i]);
        size_t end = i;
        while (end < glyphs.size() && pageOf(glyphs[end]) == page) {
            // Definitions are written while the stretch is measured, so that they are complete
            // before its string starts.
            if (page >= 0) defineGlyph(glyphs[end]);
            ++end;
        }
        // -2 stands for no known font and equals no page, so it forces a setfont.
        if (page != m_currentPage) {
            m_buffer.append(page < 0 ? QByteArray("FN") : "F" + QByteArray::number(page));
            m_buffer.append(" setfont\n");
            m_currentPage = page;
        }
        number(glyphs[i].at.x());
        number(glyphs[i].at.y());
        word("M <");
        for (size_t k = i; k < end; ++k) {
            // The interpreter's font is addressed by character code, an outline page by the low
            // byte of the glyph index.
            const quint32 b = page < 0 ? quint32(glyphs[k].ch) : glyphs[k].index & 0xff;
            m_buffer.append(hex[b >> 4]);
            m_buffer.append(hex[b & 15]);
        }
        word("> [");
        // Each step is the distance to the next glyph and the last is 0: glyphs at x 10, 18 and 25
        // give [8 7 0].
        for (size_t k = i; k < end; ++k)
            number(k + 1 < end ? glyphs[k + 1].at.x() - glyphs[k].at.x() : 0);
        word("] X\n");
        i = end;
        flush();
    }
}

std::vector<EpsStream::Glyph> EpsStream::textGlyphs(const QString& text, QPointF baseline) {
    std::vector<Glyph> glyphs;
    const auto indexes = m_raw.glyphIndexesForString(text);
    // Index 0 is the font's missing glyph. The size test also rejects surrogate pairs, where two
    // code units make one glyph.
    const bool own = indexes.size() == text.size() && std::find(indexes.begin(), indexes.end(), 0u) == indexes.end();
    if (own) { // every character in the font itself, one glyph each: laid out by its advances
        const auto advances = m_raw.advancesForGlyphIndexes(indexes);
        double x = baseline.x();
        for (int i = 0; i < int(indexes.size()); ++i) {
            // Keeping the character lets pageOf() choose the interpreter's own font.
            glyphs.push_back({indexes[i], 0, char16_t(text.at(i).unicode()), QPointF(x, baseline.y())});
            x += i < advances.size() ? advances[i].x() : 0;
        }
        return glyphs;
    }
    // Characters the font lacks come from the fonts the screen takes them from.
    QTextLayout layout(text, m_font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // The glyphs of these runs carry character 0, so pageOf() sends them to the outline pages
        // even when the run's font is font 0. Their y counts from the top of the line, so the
        // ascent is taken off to set them on the baseline.
        const int font = fontIdOf(run.rawFont());
        const auto ids = run.glyphIndexes();
        const auto at = run.positions();
        for (int i = 0; i < int(ids.size()) && i < int(at.size()); ++i)
            glyphs.push_back(
                {ids[i], font, 0, QPointF(baseline.x() + at[i].x(), baseline.y() + at[i].y() - line.ascent())});
    }
    return glyphs;
}

// Writes the collected fills first and the letters over them, whatever order they came in among
// themselves. Letters are grouped by colour and baseline, so a run needs one colour and, within a
// font page, one string.
void EpsStream::flushBatch() {
    for (const auto& [r, color] : m_fills) {
        setColor(color);
        number(r.x());
        number(r.y());
        number(r.width());
        number(r.height());
        word("R\n");
    }
    m_fills.clear();
    for (Run& run : m_runs) {
        // Left to right, so that the text reads as it stands.
        std::stable_sort(run.glyphs.begin(), run.glyphs.end(),
                         [](const Glyph& a, const Glyph& b) { return a.at.x() < b.at.x(); });
        setColor(run.color);
        show(run.glyphs);
    }
    m_runs.clear();
    flush();
}

// Draws a list with y up, measured against the full `height`, inside a clip given in device
// coordinates. Bands drawn with the same height therefore fit together. Fills and single glyphs
// are collected, and other kinds are written at once.
void EpsStream::paint(const DrawList& list, double height, double originX, double originY, const QRectF& clip) {
    if (!m_supported || m_failed) return;
    word("gsave ");
    number(clip.x());
    number(clip.y());
    number(clip.width());
    number(clip.height());
    word("K\n");
    // Both are forgotten so that the first drawing inside this gsave sets its own colour and font.
    m_colorSet = false;
    m_currentPage = -2;
    auto toDevice = [&](const DrawOp& op) {
        // The upper edge in y-down terms: with height 3000, a box at y 2900 of height 20 starts at
        // 80.
        return QRectF(op.x - originX, height - op.y - op.h - originY, op.w, op.h);
    };
    auto point = [&](const QPointF& p) { return QPointF(p.x() - originX, height - p.y() - originY); };
    for (const DrawOp& op : list.ops) {
        const quint32 alpha = op.color >> 24;
        // Images, pre-rendered cell runs (a screen-only form) and translucent colours go the other way.
        if (op.kind == DrawOp::Image || op.kind == DrawOp::Cells || (alpha != 0 && alpha != 0xff)) {
            // The output stops in the middle, without a grestore. finish() will return false, and
            // writeAlignmentEps() then discards the file and draws the picture through cairo.
            m_supported = false;
            return;
        }
        if (alpha == 0) continue;
        const QRectF r = toDevice(op);
        if (op.kind == DrawOp::Fill) {
            // A fill that continues the last one, with the same colour, top and height, widens it
            // instead: 0 to 8 and 8 to 16 become one rectangle from 0 to 16.
            if (!m_fills.empty()) {
                auto& [last, color] = m_fills.back();
                if (op.color == color && r.y() == last.y() && r.height() == last.height() &&
                    std::abs(r.x() - last.right()) < 1e-6) {
                    last.setRight(r.right());
                    continue;
                }
            }
            m_fills.emplace_back(r, op.color);
            continue;
        }
        if (op.kind == DrawOp::Glyph) {
            // Index and advance are looked up once per character and stored together, so an entry
            // found here has its advance too.
            auto g = m_glyphOf.find(op.glyph);
            if (g == m_glyphOf.end()) {
                const auto indexes = m_raw.glyphIndexesForString(QString(QChar(op.glyph)));
                g = m_glyphOf.insert(op.glyph, indexes.isEmpty() ? 0 : indexes.first());
                m_advanceOf.insert(op.glyph, m_metrics.metrics(m_docFont).horizontalAdvance(QChar(op.glyph)));
            }
            // Placed as the vector painter places them: the glyph's box on whole points.
            const double top = std::round(r.y() + (r.height() - m_cellTextHeight) / 2);
            // A cell at x 10, 9 wide, with a letter 7.2 wide puts the letter at round(10.9) = 11.
            const QPointF at(std::round(r.x() + (r.width() - m_advanceOf.value(op.glyph)) / 2), top + m_ascent);
            Run* run = nullptr;
            // Baselines can be compared exactly because the tops are whole numbers with the same
            // ascent added. The search runs from the newest run back.
            for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it)
                if (it->color == op.color && it->baseline == at.y()) {
                    run = &*it;
                    break;
                }
            if (!run) run = &m_runs.emplace_back(Run{op.color, at.y(), {}});
            run->glyphs.push_back({*g, 0, op.glyph, at});
            continue;
        }
        // What was collected is written before anything of another kind, so that this operation
        // covers what came before it in the list.
        flushBatch();
        switch (op.kind) {
        case DrawOp::Text: {
            if (!m_raw.isValid() || op.text.isEmpty()) break;
            setColor(op.color);
            std::vector<Glyph> glyphs = textGlyphs(op.text, QPointF(r.x(), r.y() + m_ascent));
            show(glyphs);
            break;
        }
        case DrawOp::Outline:
        case DrawOp::Polyline:
        case DrawOp::Polygon: {
            QPainterPath path;
            if (op.kind == DrawOp::Outline) {
                path.addRect(r);
            } else {
                QPolygonF line;
                for (const QPointF& p : op.points)
                    line << point(p);
                // Leaves the switch: without points there is nothing to draw.
                if (line.isEmpty()) break;
                path.addPolygon(line);
                if (op.kind == DrawOp::Polygon) path.closeSubpath();
            }
            setColor(op.color);
            // A polygon is filled first and then gets its edge below; outlines and polylines get
            // just the line.
            if (op.kind == DrawOp::Polygon) {
                path.setFillRule(Qt::OddEvenFill);
                word("newpath ");
                pathOut(path);
                word("ef\n");
            }
            // Lines as filled outlines, as the screen draws them.
            const bool round = op.kind == DrawOp::Polygon;
            // A width of zero or less is drawn as 1 point.
            QPainterPathStroker stroker(QPen(Qt::black, op.lineWidth > 0 ? op.lineWidth : 1.0, Qt::SolidLine,
                                             round ? Qt::RoundCap : Qt::FlatCap,
                                             round ? Qt::RoundJoin : Qt::MiterJoin));
            word("newpath ");
            pathOut(stroker.createStroke(path));
            word("f\n");
            break;
        }
        // Not reached: these kinds have been dealt with above.
        case DrawOp::Fill:
        case DrawOp::Glyph:
        case DrawOp::Image:
        case DrawOp::Cells:
            break;
        }
        flush();
    }
    // The last batch has to go out before the grestore, while the clip still holds.
    flushBatch();
    word("grestore\n");
    m_colorSet = false;
    m_currentPage = -2;
    flush();
}

// Besides answering, it marks the stream unsupported at a translucent colour, after which further
// drawing is skipped. A fully transparent colour just draws nothing.
bool EpsStream::drawable(PackedColor color) {
    const quint32 alpha = color >> 24;
    if (alpha != 0 && alpha != 0xff) m_supported = false;
    return m_supported && !m_failed && alpha != 0;
}

// Writes no gsave of its own: the clip is intersected with the one in force and lasts until an
// enclosing grestore.
void EpsStream::clipTo(const QRectF& rect) {
    number(rect.x());
    number(rect.y());
    number(rect.width());
    number(rect.height());
    word("K\n");
}

// Takes the path in device coordinates, y down; its own fill rule chooses the operator.
void EpsStream::fillPath(const QPainterPath& path, PackedColor color) {
    if (!drawable(color) || path.isEmpty()) return;
    setColor(color);
    word("newpath ");
    pathOut(path);
    word(path.fillRule() == Qt::OddEvenFill ? "ef\n" : "f\n");
    flush();
}

void EpsStream::strokePath(const QPainterPath& path, double width, PackedColor color) {
    if (!drawable(color) || path.isEmpty()) return;
    // As a filled outline, as the screen draws it.
    QPainterPathStroker stroker(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    QPainterPath outline = stroker.createStroke(path);
    // A stroke's outline can overlap itself, and the even-odd rule would leave holes there.
    outline.setFillRule(Qt::WindingFill);
    fillPath(outline, color);
}

// Draws the text from the origin of `matrix`, along its x axis. The matrix is wrapped in gsave and
// grestore, so it does not reach later drawing.
void EpsStream::showText(const Font& font, const QRawFont& raw, const QString& text, const QTransform& matrix,
                         PackedColor color) {
    if (!drawable(color) || !raw.isValid() || text.isEmpty()) return;
    const auto indexes = raw.glyphIndexesForString(text);
    const auto advances = raw.advancesForGlyphIndexes(indexes);
    // Latin-1 in a standard font goes in the interpreter's own face of it, by the face's advances.
    const bool latin = indexes.size() == text.size() && isStandardFont(font.name) &&
                       std::all_of(text.begin(), text.end(), [](QChar c) {
                           // The same character ranges as in pageOf(). Each code fits in one byte,
                           // hence the two hex digits below.
                           return (c.unicode() >= 32 && c.unicode() < 127) || (c.unicode() >= 160 && c.unicode() < 256);
                       });
    QByteArray latinName;
    if (latin) {
        // One scaled font for each pair of name and size, named L0, L1 and so on in order of first
        // use.
        const QString key = font.name + QLatin1Char('/') + QString::number(raw.pixelSize());
        auto it = m_latinFonts.find(key);
        if (it == m_latinFonts.end()) {
            it = m_latinFonts.insert(key, "L" + QByteArray::number(m_latinFonts.size()));
            latinFont(font.name.toLatin1(), "AlxLatin" + it.value(), raw.pixelSize(), it.value());
        }
        latinName = it.value();
    }
    // Set before the gsave, so that the colour is still in force after the grestore and m_color
    // stays true.
    setColor(color);
    // The font set under the matrix is undone with it.
    const int page = m_currentPage;
    word("gsave [");
    // QTransform and PostScript list these in the same order. They multiply coordinates, so a
    // rounding error would grow with the distance from the origin; hence six places.
    for (double v : {matrix.m11(), matrix.m12(), matrix.m21(), matrix.m22()})
        number(v, 6);
    number(matrix.dx());
    number(matrix.dy());
    word("] concat\n");
    if (latin) {
        static constexpr char hex[] = "0123456789abcdef";
        m_buffer.append(latinName + " setfont 0 0 M <");
        for (const QChar c : text) {
            m_buffer.append(hex[c.unicode() >> 4]);
            m_buffer.append(hex[c.unicode() & 15]);
        }
        word("> [");
        // xshow needs one step per character; here the last glyph's advance is included.
        for (qsizetype i = 0; i < advances.size(); ++i)
            number(advances[i].x());
        word("] X\n");
    } else {
        // Other text goes as outlines. Character 0 keeps it on the outline pages, and show() may
        // change m_currentPage, which is put back below.
        const int id = fontIdOf(raw);
        std::vector<Glyph> glyphs;
        glyphs.reserve(size_t(indexes.size()));
        double x = 0;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            glyphs.push_back({indexes[i], id, 0, QPointF(x, 0)});
            x += advances.value(i).x();
        }
        show(glyphs);
    }
    word("grestore\n");
    m_currentPage = page;
    flush();
}

// Must follow the last drawing and come before the device is closed or committed. The trailer is
// written only for a supported picture, but the buffer is sent either way. The result is false if
// a write fell short at any time.
bool EpsStream::finish() {
    if (m_supported) word("end\nshowpage\n%%EOF\n");
    flush(true);
    return m_supported && !m_failed;
}
