#pragma once

#include "views/PlasmidMapView.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>

// The map's texts measured and checked with Qt's fonts. A face that lacks a character of a label is
// replaced by the first face of the font database that covers the label, Japanese faces first.
class QtMapTextMetrics final : public MapTextMetrics {
public:
    double width(const Font& font, const QString& text) const override;
    double height(const Font& font) const override;
    double ascent(const Font& font) const override;
    double descent(const Font& font) const override;
    bool _checkFont(const Font& font, const QString& text) const override;
    Font fallbackFont(const QString& text, float size) const override;

private:
    const QFontMetricsF& metrics(const Font& font) const;
    mutable QHash<QString, QFontMetricsF> m_metrics;
    mutable QHash<QString, QFont> m_fonts;
};

// Paints a map picture with one flip: the view's y-up points land on the device with y down. Texts go
// as text runs when textAsText (an EPS keeps them as text), else as their glyphs' outlines (the screen).
void paintPlasmidMap(QPainter& painter, const PlasmidMapPicture& picture, bool textAsText = false);
// The picture as EPS, written as it is drawn: each face's glyphs defined once from its own outlines,
// each label shown under its own matrix, paths as PostScript curves. A picture with translucent colours
// goes through cairo (paintPlasmidMap with texts as text). False, with the reason, when it could not be
// written (the old file whole).
bool writePlasmidMapEps(const PlasmidMapPicture& picture, const QString& path, QString* error = nullptr);
// The picture as an image of its frame, painted in bands of rows by several threads at once.
QImage renderPlasmidMap(const PlasmidMapPicture& picture, qreal devicePixelRatio = 1);
