#pragma once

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
