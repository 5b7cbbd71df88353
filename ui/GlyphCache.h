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

    // A text drawn as painter.drawText at a point whose fraction of a pixel is `frac`: the pixels
    // its ink reaches, relative to the point's whole pixel (empty when none, or when the ink may
    // reach further than the cache looks), and those pixels as drawn over the opaque `fill`. A text
    // is kept from its second paint on; the first gets a cell that is not safe.
    struct TextCell {
        QRect ink;
        bool safe = false;
        QHash<PackedColor, QImage> over;
    };
    TextCell& textCell(const QString& text, PackedColor color, QPointF frac);
    const QImage& textOver(TextCell& cell, const QString& text, PackedColor color, QPointF frac, PackedColor fill);

private:
    QFont m_font;
    QFontMetricsF m_metrics{QFont()};
    qreal m_dpr = 0;
    QHash<quint64, Glyph> m_glyphs;
    QHash<QByteArray, QImage> m_cells;
    QHash<QString, TextCell> m_texts;
    QHash<QString, int> m_textsSeen; // texts painted once, not kept yet
    TextCell m_unseen;               // not safe: the answer for those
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
// A Text, its box's top left at `topLeft`, whose ink lands on pixels of one opaque colour of `target`,
// all inside `clip`: copied from the cached text over that colour. False, with nothing drawn, otherwise.
bool copyTextOverPlain(QImage& target, GlyphCache& cache, const QRect& clip, const QString& text, PackedColor color,
                       QPointF topLeft);
// A run as its Fill and Glyph operations, in the order the run paints them.
void expandCellRun(const DrawOp& op, std::vector<DrawOp>& out);
