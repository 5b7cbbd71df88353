#pragma once

#include "views/TextMetrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

// The document's font on screen: the PostScript name's family and style, its size in pixels
// (the view's points are the screen's logical pixels).
QFont qFontFromFont(const Font& font);
// A font chosen in the font dialog as the document keeps it: "Family-Style" and its size.
Font fontFromQFont(const QFont& font);

// Measures with Qt's font metrics; one cached metrics object per font. Latin-1 text is measured
// from cached advances of its characters and of its pairs of characters (kerning), as shaping
// would measure it, so that a million row names are measured in a blink.
class QtTextMetrics final : public TextMetrics {
public:
    QtTextMetrics();
    ~QtTextMetrics() override;
    double width(const Font& font, const QString& text) const override;
    double height(const Font& font) const override;
    const QFontMetricsF& metrics(const Font& font) const;

private:
    struct Measures;
    Measures& measures(const Font& font) const;

    mutable QHash<QString, Measures*> m_cache;
    mutable Font m_last;
    mutable Measures* m_lastMeasures = nullptr;
};
