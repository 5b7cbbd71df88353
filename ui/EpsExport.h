#pragma once

#include "views/AlignmentRenderer.h"

#include <QSizeF>
#include <QString>

#include <functional>

class MyView;

// The alignment view's whole picture as EPS: drawn band by band and written as it goes, so that no
// picture of the whole alignment is ever held. `progress` hears the bands done of all; false from it
// cancels, leaving no file (and an old one whole) and an empty error. False, with the reason, when it
// could not be written.
bool writeAlignmentEps(const MyView& view, const QString& path, QString* error,
                       const std::function<bool(qsizetype done, qsizetype total)>& progress = {});

// A companion view's picture (a draw list in points, y up, its bounds from origin, size large) as EPS.
bool writePictureEps(const DrawList& picture, QSizeF size, const Font& font, const QString& path, QString* error,
                     QPointF origin = {});
