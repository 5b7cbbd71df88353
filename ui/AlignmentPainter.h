#pragma once

#include "ui/QtTextMetrics.h"
#include "views/AlignmentRenderer.h"

#include <QHash>
#include <QImage>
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
    // The device rectangle of a view rectangle given by its lower-left corner.
    QRectF toDevice(double x, double y, double w, double h) const {
        return QRectF(x - m_originX, m_height - y - h - m_originY, w, h);
    }

    // Residues as text (positioned glyph runs, one per colour and line) instead of small images:
    // for printers, PDF and EPS, where text stays text at any scale.
    void setVectorGlyphs(bool on) { m_vectorGlyphs = on; }


    void paint(QPainter& painter, const DrawList& list);

    // The pixels of an image for an Image operation, and back (sharing the pixels, no copy).
    static std::shared_ptr<const DrawImage> drawImage(const QImage& image);
    static QImage imageOf(const DrawImage& image);

private:
    const QImage& glyphImage(char16_t ch, PackedColor color, qreal dpr);

    const QtTextMetrics& m_metrics;
    QFont m_font;
    Font m_docFont;
    double m_height = 0, m_originX = 0, m_originY = 0;
    QHash<quint64, QImage> m_glyphs;
    bool m_vectorGlyphs = false;

};
