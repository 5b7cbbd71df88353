#pragma once

#include "views/AlignmentRenderer.h"

#include <QSizeF>
#include <QString>

class MyView;

// The alignment view's whole picture as EPS: drawn band by band, so that no draw list of the whole
// alignment is ever held. False, with the reason, when it could not be written.
bool writeAlignmentEps(const MyView& view, const QString& path, QString* error);

// A companion view's picture (a draw list in points, y up, its bounds from origin, size large) as EPS.
bool writePictureEps(const DrawList& picture, QSizeF size, const Font& font, const QString& path, QString* error,
                     QPointF origin = {});
