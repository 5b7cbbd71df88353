#pragma once

#include "views/AlignmentRenderer.h"

#include <QColor>

// The document's colours on screen and back: what the colour panel chooses is kept as a calibrated RGB colour.
inline QColor qColorFromColor(const Color& color) {
    return QColor::fromRgba(packColor(color));
}
inline Color colorFromQColor(const QColor& c) {
    return Color::rgb(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
}
