#include "ui/EpsExport.h"

#include "ui/AlignmentPainter.h"
#include "ui/EpsWriter.h"
#include "ui/PagePrinter.h"
#include "views/MyView.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace {
constexpr double kBand = 2000; // points of the alignment drawn at a time
}

bool writeAlignmentEps(const MyView& view, const QString& path, QString* error) {
    const QSizeF frame = view.frameSize();
    if (frame.width() <= 0 || frame.height() <= 0) {
        if (error) *error = QCoreApplication::translate("EpsExport", "There is nothing to draw.");
        return false;
    }
    EpsWriter eps(frame);
    QPainter painter;
    if (!painter.begin(&eps)) {
        if (error) *error = QCoreApplication::translate("EpsExport", "The picture could not be made.");
        return false;
    }
    QtTextMetrics metrics;
    AlignmentRenderer renderer(view);
    // Bands from the top down; each draws only what meets it and is clipped to it.
    for (double top = frame.height(); top > 0; top -= kBand) {
        const double bottom = std::max(0.0, top - kBand);
        const QRectF area(0, bottom, frame.width(), top - bottom);
        painter.save();
        painter.setClipRect(QRectF(0, frame.height() - top, frame.width(), top - bottom));
        painter.translate(0, frame.height() - top);
        paintViewArea(painter, view, renderer, area, metrics);
        painter.restore();
    }
    painter.end();
    return eps.write(path, error);
}

bool writePictureEps(const DrawList& picture, QSizeF size, const Font& font, const QString& path, QString* error,
                     QPointF origin) {
    if (size.width() <= 0 || size.height() <= 0) {
        if (error) *error = QCoreApplication::translate("EpsExport", "There is nothing to draw.");
        return false;
    }
    EpsWriter eps(size);
    QPainter painter;
    if (!painter.begin(&eps)) {
        if (error) *error = QCoreApplication::translate("EpsExport", "The picture could not be made.");
        return false;
    }
    QtTextMetrics metrics;
    AlignmentPainter ap(metrics, font);
    ap.setVectorGlyphs(true);
    ap.setFlip(origin.y() + size.height(), origin.x(), 0);
    ap.paint(painter, picture);
    painter.end();
    return eps.write(path, error);
}
