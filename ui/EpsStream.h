#pragma once

#include "ui/QtTextMetrics.h"
#include "views/AlignmentRenderer.h"

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <vector>

class QIODevice;

// Writes a picture as EPS text while it is drawn, straight to a device: nothing of the page is kept
// but the glyphs it has defined. Draw lists go as the vector painter would draw them (fills merged
// along a line, residues as runs of text by colour), in device coordinates (y down, the picture's top
// left at the origin). Characters are glyphs of Type 3 fonts made from the font's own outlines, each
// defined when it is first shown; lines are filled outlines, as the screen draws them.
// Translucent colours and images it cannot write: it says so (supported() turns false) and stops.
class EpsStream {
public:
    EpsStream(QIODevice& out, QSizeF size, const Font& font);
    ~EpsStream();

    // Paints the list through the flip (view point (x, y) at (x - originX, height - y - originY)),
    // clipped to the device rectangle.
    void paint(const DrawList& list, double height, double originX, double originY, const QRectF& clip);
    // The trailer; false when the device refused bytes or the picture could not be written.
    bool finish();
    bool supported() const { return m_supported; }

    // Single marks in device coordinates, for pictures that are not draw lists. A path fills by its
    // fill rule; a stroke has flat caps and bevelled joins, as a QPen of that width.
    void clipTo(const QRectF& rect);
    void fillPath(const QPainterPath& path, PackedColor color);
    void strokePath(const QPainterPath& path, double width, PackedColor color);
    // A text in `font` (`raw` its face) laid by its glyphs' advances: `matrix` takes its space (y down,
    // the baseline's start at the origin) onto the device. Latin-1 in a standard font is shown in the
    // interpreter's face, anything else in glyphs of the face, each defined once; the run is shown
    // under the matrix, so a turned label costs a line.
    void showText(const Font& font, const QRawFont& raw, const QString& text, const QTransform& matrix,
                  PackedColor color);

private:
    struct Glyph {
        quint32 index; // in its font file
        int font;      // in m_fonts; 0 is the picture's own font
        char16_t ch;   // the character it shows, 0 when that is not one character
        QPointF at;
    };
    // The font a glyph is shown in: the named font (-1) or a Type 3 page of 256 glyphs of a font.
    int pageOf(const Glyph& g) const;
    int fontIdOf(const QRawFont& raw);
    // A text's glyphs from its baseline's left end, as the screen lays it out.
    std::vector<Glyph> textGlyphs(const QString& text, QPointF baseline);
    void header();
    // Defines `name` as the standard font psName in Latin-1 (as `as`), at size, upright in the page.
    void latinFont(const QByteArray& psName, const QByteArray& as, double size, const QByteArray& name);
    void flushBatch();
    void setColor(PackedColor c);
    // A run of glyphs on one baseline, shown with xshow; glyphs are defined first where they are new.
    void show(std::vector<Glyph>& glyphs);
    void defineGlyph(const Glyph& g);
    void pathOut(const QPainterPath& path, bool close = true);
    void number(double v, int places = 3);
    // False (and the stream stopped) for a colour it cannot write; true for one it draws.
    bool drawable(PackedColor color);
    void word(const char* text);
    void flush(bool force = false);

    QIODevice& m_out;
    QSizeF m_size;
    QtTextMetrics m_metrics;
    Font m_docFont;
    QFont m_font;
    QRawFont m_raw;
    // The standard PostScript font of that name, when the font is one (every interpreter has them):
    // Latin-1 characters are shown in it.
    QByteArray m_psName;
    double m_cellTextHeight = 0, m_ascent = 0;
    QHash<char16_t, quint32> m_glyphOf;
    QHash<char16_t, double> m_advanceOf;
    std::vector<QRawFont> m_fonts;
    QSet<quint64> m_defined;                 // font << 32 | glyph index
    QSet<int> m_fontPages;                   // Type 3 fonts made, by page
    QHash<QString, QByteArray> m_latinFonts; // standard fonts made, by name and size
    int m_currentPage = -2;                  // none yet
    PackedColor m_color = 0;
    bool m_colorSet = false;
    bool m_supported = true;
    bool m_failed = false;
    QByteArray m_buffer;

    // The batch of cell fills and residues, drawn when anything else comes.
    std::vector<std::pair<QRectF, PackedColor>> m_fills;
    struct Run {
        PackedColor color;
        double baseline;
        std::vector<Glyph> glyphs;
    };
    std::vector<Run> m_runs;
};
