#include "ui/EpsExport.h"

#include "ui/AlignmentPainter.h"
#include "ui/EpsStream.h"
#include "ui/EpsWriter.h"
#include "ui/PagePrinter.h"
#include "views/MyView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kBand = 2000; // points of the alignment drawn at a time
}

namespace {

// The alignment through cairo's EPS surface, which holds the whole page until it ends: for the pictures
// the streamed writer cannot make (translucent colours).
bool writeAlignmentEpsThroughCairo(const MyView& view, const QString& path, QString* error,
                                   const std::function<bool(qsizetype done, qsizetype total)>& progress) {
    const QSizeF frame = view.frameSize();
    EpsWriter eps(frame);
    QPainter painter;
    if (!painter.begin(&eps)) {
        if (error) *error = QCoreApplication::translate("EpsExport", "The picture could not be made.");
        return false;
    }
    QtTextMetrics metrics;
    AlignmentRenderer renderer(view);
    // Bands from the top down; each draws only what meets it and is clipped to it.
    const qsizetype bands = qsizetype(std::ceil(frame.height() / kBand));
    qsizetype band = 0;
    for (double top = frame.height(); top > 0; top -= kBand, ++band) {
        if (progress && !progress(band, bands)) {
            painter.end();
            if (error) error->clear();
            return false; // nothing written
        }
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

} // namespace

bool writeAlignmentEps(const MyView& view, const QString& path, QString* error,
                       const std::function<bool(qsizetype done, qsizetype total)>& progress) {
    const QSizeF frame = view.frameSize();
    if (frame.width() <= 0 || frame.height() <= 0) {
        if (error) *error = QCoreApplication::translate("EpsExport", "There is nothing to draw.");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // Band by band, written as it is drawn: the file is the only whole picture.
    EpsStream eps(file, frame, view.gFont);
    AlignmentRenderer renderer(view);
    const qsizetype bands = qsizetype(std::ceil(frame.height() / kBand));
    qsizetype band = 0;
    for (double top = frame.height(); top > 0 && eps.supported(); top -= kBand, ++band) {
        if (progress && !progress(band, bands)) {
            file.cancelWriting();
            if (error) error->clear();
            return false;
        }
        const double bottom = std::max(0.0, top - kBand);
        const QRectF area(0, bottom, frame.width(), top - bottom);
        // The overlays are a list of their own, so that the batched residues never cover them.
        DrawList list, overlays;
        renderer.renderBase(area, list);
        renderer.renderOverlays(area, overlays);
        const QRectF clip(0, frame.height() - top, frame.width(), top - bottom);
        eps.paint(list, frame.height(), 0, 0, clip);
        eps.paint(overlays, frame.height(), 0, 0, clip);
    }
    const bool written = eps.finish();
    if (!eps.supported()) {
        file.cancelWriting();
        return writeAlignmentEpsThroughCairo(view, path, error, progress);
    }
    if (!written || !file.commit()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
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
