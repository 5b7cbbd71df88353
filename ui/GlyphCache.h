#pragma once

#include "views/AlignmentRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRect>

#include <functional>

class QPainter;

// Pre-rendered residues for one font and pixel ratio: each character in each colour as a small
// image, and each character, colour and cell fill as a whole opaque cell. A view keeps one across
// paints; a new font or pixel ratio empties it.
class GlyphCache {
public:
    struct Glyph {
        QImage image;   // the character's text box, transparent around the ink
        double advance; // its width as text
        QRect ink;      // the pixels with any ink, in the image; empty when none
    };

    // Empties the cache when the font or the pixel ratio changed.
    void prepare(const QFont& font, const QFontMetricsF& metrics, qreal dpr);
    const Glyph& glyph(char16_t ch, PackedColor color);
    // Where a residue cell's character goes: centred in the cell r, on whole pixels.
    static QPointF glyphPoint(const Glyph& g, const QRectF& r, qreal dpr);
    // A Glyph operation: the character centred in its cell.
    void drawGlyph(QPainter& painter, char16_t ch, PackedColor color, const QRectF& r);
    // The cell of w x h device pixels filled with the opaque `fill` and the character's image
    // drawn at (dx, dy); null when the fill is not opaque or ink would fall outside the cell.
    const QImage& cell(char16_t ch, PackedColor color, PackedColor fill, int w, int h, int dx, int dy);

private:
    QFont m_font;
    QFontMetricsF m_metrics{QFont()};
    qreal m_dpr = 0;
    QHash<quint64, Glyph> m_glyphs;
    QHash<QByteArray, QImage> m_cells;
};

// The cells of a run, cell k at cellRect(k) on the device, drawn right to left: from the cached whole
// cells (copied straight into the painter's image where nothing stands in the way), or, when
// fromCells is false, as a Fill and a Glyph each.
void paintCellRun(QPainter& painter, GlyphCache& cache, const DrawOp& op,
                  const std::function<QRectF(qsizetype)>& cellRect, bool fromCells);
// Whether every cell of a run can come from the cache: whole pixels, an opaque fill, ink inside.
bool cellRunFromCells(GlyphCache& cache, const DrawOp& op, const std::function<QRectF(qsizetype)>& cellRect, qreal dpr);
// Whether a Glyph's ink stays inside its cell r, so that no neighbour's cell copy can cover it.
bool glyphStaysInCell(GlyphCache& cache, const DrawOp& op, const QRectF& r, qreal dpr);
// The image a painter paints into when cells may be copied into it straight; null otherwise.
QImage* directCellTarget(QPainter& painter);
// A Glyph whose ink lands on pixels of one opaque colour of `target`, all inside `clip`: copied from
// the cached cell of that colour, the pixels drawGlyph gives there. False, with nothing drawn, otherwise.
bool copyGlyphOverPlain(QImage& target, GlyphCache& cache, const QRect& clip, char16_t ch, PackedColor color,
                        const QRectF& r);
// A run as its Fill and Glyph operations, in the order the run paints them.
void expandCellRun(const DrawOp& op, std::vector<DrawOp>& out);
