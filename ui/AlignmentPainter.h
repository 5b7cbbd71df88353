#pragma once

#include "ui/GlyphCache.h"
#include "ui/QtTextMetrics.h"
#include "views/AlignmentRenderer.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>

// Paints a draw list with a QPainter. The view's coordinates are flipped here, once: a point
// (x, y) of the view lands at (x - originX, canvasHeight - y - originY) of the device.
class AlignmentPainter {
public:
    AlignmentPainter(const QtTextMetrics& metrics, const Font& font)
        : m_metrics(metrics), m_font(qFontFromFont(font)), m_docFont(font) {}

    void setFlip(double canvasHeight, double originX, double originY) {
        m_height = canvasHeight;
        m_originX = originX;
        m_originY = originY;
    }
    // The device rows an operation may reach, widened for pens, text ink and letters taller than their
    // cell; top > bottom when none.
    std::pair<double, double> deviceRows(const DrawOp& op) const;
    // The device rectangle of a view rectangle given by its lower-left corner.
    QRectF toDevice(double x, double y, double w, double h) const {
        return QRectF(x - m_originX, m_height - y - h - m_originY, w, h);
    }

    // Residues as text (positioned glyph runs, one per colour and line) instead of small images:
    // for printers, PDF and EPS, where text stays text at any scale.
    void setVectorGlyphs(bool on) { m_vectorGlyphs = on; }
    // The residue images to draw from; a view keeps one across paints. Without, the painter has its own.
    void setGlyphCache(GlyphCache* cache) { m_cache = cache ? cache : &m_ownCache; }
    // For a list painted again and again with few distinct texts (the trace viewer's labels): each
    // text is laid out once and kept, and a residue over one plain colour of an image is copied from
    // a cached cell of that colour. The pixels are those of the plain paint.
    void setKeepLayouts(bool on) { m_keepLayouts = on; }

    void paint(QPainter& painter, const DrawList& list);

    // The pixels of an image for an Image operation, and back (sharing the pixels, no copy).
    static std::shared_ptr<const DrawImage> drawImage(const QImage& image);
    static QImage imageOf(const DrawImage& image);

private:
    // Whether the list's Cells runs can be copied from whole cached cells with the same pixels as
    // a Fill and a Glyph each: no residue's ink may reach into a neighbouring cell.
    // Only the operations that may reach the device rows clipTop..clipBottom count.
    bool cellsFromCache(const DrawList& list, qreal dpr, double clipTop, double clipBottom);
    void drawText(QPainter& painter, const QRectF& r, const QString& text, double ascent);

    const QtTextMetrics& m_metrics;
    QFont m_font;
    Font m_docFont;
    double m_height = 0, m_originX = 0, m_originY = 0;
    GlyphCache m_ownCache;
    GlyphCache* m_cache = &m_ownCache;
    bool m_vectorGlyphs = false;
    bool m_keepLayouts = false;
    QImage* m_plainTarget = nullptr; // during a paint: where residues and texts may be copied from cells
    QRect m_plainClip;
    struct KeptText {
        QList<QGlyphRun> runs;
        qreal ascent = 0;
    };
    QHash<QString, KeptText> m_texts; // laid out in m_font
};
