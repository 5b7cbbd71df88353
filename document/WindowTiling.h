#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the tiling command puts the document's windows, in screen coordinates with y up
// (the screen's visible frame as given, its origin at the lower left).
struct TileFrames {
    QRectF alignment;
    std::optional<QRectF> trace;       // when the trace window is visible
    std::optional<QRectF> translation; // when the translation window is visible
};

// setViews: the alignment window as wide as its view plus 16 points; a visible trace window at
// the right, at least 200 points wide; a visible translation window in the lower third.
TileFrames setViews(const QRectF& screen, const QSizeF& alignmentView, bool traceVisible, bool translationVisible);

// Where a new document window goes, in screen coordinates with y down: the last window's top-left moved by
// `step` right and down, or the screen's top-left when the window would reach past the screen's right or
// lower edge there (a window larger than the screen: when its corner would leave the screen's first quarter).
QPointF cascadeTopLeft(const QRectF& screen, const QPointF& last, const QSizeF& window, double step = 24);
