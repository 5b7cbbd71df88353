#pragma once

#include "platform/Font.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

// A 2-D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    QPointF map(QPointF p) const { return {a * p.x() + c * p.y() + tx, b * p.x() + d * p.y() + ty}; }
    static Affine rotation(double radians);
    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // This map, then `next`.
    Affine then(const Affine& next) const;
    bool operator==(const Affine& o) const = default;
};

// A line of text laid into a path: its baseline starts at the origin of its own space (x along the
// text, y up), which `matrix` takes into the path's space.
struct MapTextRun {
    QString text;
    Font font;
    Affine matrix;
    double width = 0, ascent = 0, descent = 0; // measured in the font
};

// A Bézier path in y-up coordinates with the drawing operations the plasmid map needs: arcs about the
// origin made of cubics (an arc on an empty path starts there, on a path with the pen down it is joined
// by a line), lines, rotations about the origin and text runs at the current point.
class MapPath {
public:
    enum Kind : quint8 { Move, Line, Cubic, Close };
    struct Element {
        Kind kind;
        QPointF p[3]; // Move, Line: p[0]; Cubic: two control points, then the end point
    };

    bool isEmpty() const { return m_elements.empty() && m_texts.empty(); }
    bool penDown() const { return m_penDown; }
    QPointF currentPoint() const { return m_current; }
    const std::vector<Element>& elements() const { return m_elements; }
    const std::vector<MapTextRun>& texts() const { return m_texts; }

    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void relativeLineTo(QPointF d) { lineTo(m_current + d); }
    void curveTo(QPointF c1, QPointF c2, QPointF end);
    void closePath();
    // The arc of radius r about the origin from angle a1 to a2 (radians, counter-clockwise from +x);
    // clockwise runs with falling angles. Sweeps of a full turn or more are cut to below one turn.
    void appendArc(double r, double a1, double a2, bool clockwise);
    // A text run whose baseline starts at the current point (upright in this path's space).
    void appendText(MapTextRun run);
    // Turns everything, the current point included, about the origin.
    void rotate(double radians);
    void transform(const Affine& m);
    // Appends another path's elements and texts.
    void append(const MapPath& other);

    // The exact bounds of the curves and the boxes of the text runs; null for an empty path.
    QRectF bounds() const;

private:
    std::vector<Element> m_elements;
    std::vector<MapTextRun> m_texts;
    QPointF m_current;
    QPointF m_subpathStart;
    bool m_penDown = false;
};
