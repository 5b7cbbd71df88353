/*
 * Computes window rectangles without moving a window: one function shares the screen among up to
 * three windows, the other finds the next cascade position. Both work from their arguments alone
 * and keep no state, and their y axes run in opposite directions.
 */
#include "document/WindowTiling.h"

#include <algorithm>

TileFrames setViews(const QRectF& screen, const QSizeF& alignmentView, bool traceVisible, bool translationVisible) {
    const double W = screen.width(), H = screen.height();
    double A = std::min(W, alignmentView.width() + 16);
    double height = std::min(H, alignmentView.height());
    TileFrames out;
    if (traceVisible) {
        // T is taken before A shrinks: on a 1000 wide screen a 900 wide view gives A 916, so T is
        // 200 and A drops to 800.
        const double T = std::max(200.0, W - A);
        if (W - A < 200) A = W - 200;
        out.trace = QRectF(W - T, screen.y(), T, H);
    }
    double raise = 0;
    if (translationVisible) {
        out.translation = QRectF(screen.x(), screen.y(), A, H / 3);
        height = 2 * H / 3;
        raise = H / 3;
    }
    out.alignment = QRectF(0, screen.y() + raise, A, height);
    return out;
}

QPointF cascadeTopLeft(const QRectF& screen, const QPointF& last, const QSizeF& window, double step) {
    const QPointF next = last + QPointF(step, step);
    // A window larger than the screen still cascades over the first quarter of it.
    const double maxX = std::max(screen.x() + screen.width() - window.width(), screen.x() + screen.width() / 4);
    const double maxY = std::max(screen.y() + screen.height() - window.height(), screen.y() + screen.height() / 4);
    if (next.x() > maxX || next.y() > maxY || next.x() < screen.x() || next.y() < screen.y()) return screen.topLeft();
    return next;
}
