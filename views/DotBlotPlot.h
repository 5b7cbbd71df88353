#pragma once

#include "analysis/DotBlot.h"
#include "platform/Color.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

// A shown range of a plot string: 1-based location and length.
struct DotRange {
    qint64 location = 1;
    qint64 length = 0;
    bool operator==(const DotRange& o) const { return location == o.location && length == o.length; }
    // The range moved and cut so that it lies inside a string of n characters (at least one, when n > 0).
    DotRange clampedTo(qint64 n) const;
};

// The plot's scale at a zoom (reDrawRect, steps 1 and 2), in the view's coordinates (y up, X left to
// right, Y top to bottom).
struct DotBlotScale {
    double bw = 0, bh = 0;
    qint64 nX = 0, nY = 0;
    DotRange rangeX, rangeY;
    double sx = 0, sy = 0;       // pixels the whole strings take
    qint64 cellW = 0, cellH = 0; // one residue
    qint64 offX = 0, offY = 0;

    static DotBlotScale make(double bw, double bh, qint64 nX, qint64 nY, DotRange rx, DotRange ry);
    bool lineMode() const { return cellW < 2 || cellH < 2; }
    bool empty() const { return nX <= 0 || nY <= 0 || rangeX.length <= 0 || rangeY.length <= 0; }
    // Corner point of X position i and Y position j (0-based); complementary: reverse-complement position k.
    QPointF point(double i, double j) const;
    QPointF pointComplement(double i, double k) const;
};

// A cell of cell mode: its lower-left corner, size and the X residue in it.
struct DotCell {
    QRectF rect;
    char residue = 0;
};

namespace DotBlotPlot {

// Line mode: every run of dots as one diagonal, written pixel by pixel into 32-bit pixels (rows top down,
// stride in pixels); runs outside the shown ranges are skipped.
void drawLines(const DotBlotScale& scale, const std::vector<DotRun>& runs, qint64 W, bool complement, quint32 argb,
               quint32* pixels, int width, int height, qint64 stride);
// Cell mode: the matching cells of the dots inside the view, each once.
std::vector<DotCell> cells(const DotBlotScale& scale, const DotList& dots, const QByteArray& X, const QByteArray& Y,
                           qint64 W, bool bUpperLower, bool complement);

// The window title: "X:name(label), Y:name(label), T of W match".
QString title(const QString& xName, const QString& xLabel, const QString& yName, const QString& yLabel,
              const QString& T, const QString& W);

} // namespace DotBlotPlot

// The zoom by mouse (mouseDown:, mouseDragged:, mouseUp:), in plot-image coordinates (y up).
class DotBlotZoom {
public:
    void setCurrent(double bw, double bh, DotRange x, DotRange y, qint64 nX, qint64 nY);
    // The point mapping of the letter margins.
    static QPointF _makeNewPointOf(QPointF p, double bw, double bh, bool margins);

    void mouseDown(QPointF p);
    void mouseDragged(QPointF p, bool control);
    // The ranges after the release: the whole strings on a double click, else the dragged ones.
    void mouseUp(bool doubleClick);

    DotRange rangeX() const { return m_x; }
    DotRange rangeY() const { return m_y; }
    DotRange tempX() const { return m_tempX; }
    DotRange tempY() const { return m_tempY; }
    QRectF rect() const { return m_rect; } // the rectangle being dragged
    bool dragging() const { return m_dragging; }

private:
    double m_bw = 1, m_bh = 1;
    qint64 m_nX = 0, m_nY = 0;
    DotRange m_x, m_y, m_tempX, m_tempY;
    QPointF m_gFirstMousePoint, m_gLastMousePoint;
    QRectF m_rect;
    bool m_dragging = false;
};
