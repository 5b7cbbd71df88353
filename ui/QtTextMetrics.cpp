#include "ui/QtTextMetrics.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace {
// A PostScript family name ("DejaVuSansMono") as the font database names it ("DejaVu Sans Mono").
QString familyOf(const QString& postScriptFamily) {
    static QHash<QString, QString> known;
    auto it = known.find(postScriptFamily);
    if (it != known.end()) return it.value();
#if QT_VERSION_MAJOR >= 6
    const QStringList families = QFontDatabase::families();
#else
    const QStringList families = QFontDatabase().families();
#endif
    QString found = postScriptFamily;
    for (const QString& f : families) {
        QString compact = f;
        compact.remove(QLatin1Char(' '));
        if (compact.compare(postScriptFamily, Qt::CaseInsensitive) == 0) {
            found = f;
            break;
        }
    }
    known.insert(postScriptFamily, found);
    return found;
}
} // namespace

QFont qFontFromFont(const Font& font) {
    // "Helvetica-BoldOblique": family, then the style.
    const QString name = font.name.isEmpty() ? QStringLiteral("Helvetica") : font.name;
    const int dash = name.indexOf(QLatin1Char('-'));
    const QString family = dash > 0 ? name.left(dash) : name;
    const QString style = dash > 0 ? name.mid(dash + 1) : QString();
    QFont f(familyOf(family));
    const float size = std::isfinite(font.size) ? std::clamp(font.size, 1.0f, 1000.0f) : 12.0f;
    f.setPixelSize(int(std::lround(size)));
    if (style.contains(QLatin1String("Bold"), Qt::CaseInsensitive)) f.setBold(true);
    if (style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) ||
        style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive))
        f.setItalic(true);
    return f;
}

Font fontFromQFont(const QFont& font) {
    Font out;
    QString name = font.family();
    name.remove(QLatin1Char(' '));
    if (font.bold() && font.italic())
        name += QStringLiteral("-BoldOblique");
    else if (font.bold())
        name += QStringLiteral("-Bold");
    else if (font.italic())
        name += QStringLiteral("-Oblique");
    out.name = name;
    out.size = float(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize());
    return out;
}

const QFontMetricsF& QtTextMetrics::metrics(const Font& font) const {
    const QString key = font.name + QLatin1Char('/') + QString::number(double(font.size));
    auto it = m_cache.find(key);
    if (it == m_cache.end()) it = m_cache.insert(key, QFontMetricsF(qFontFromFont(font)));
    return it.value();
}

double QtTextMetrics::width(const Font& font, const QString& text) const {
    return metrics(font).horizontalAdvance(text);
}

double QtTextMetrics::height(const Font& font) const {
    return metrics(font).height();
}
