/*
 * Turns the document's fonts into Qt fonts and back, and measures text with them. A request for a
 * width first finds the Measures of its font, made on first use through qFontFromFont and kept
 * until the QtTextMetrics is destroyed. Short Latin-1 text is then summed from cached advances and
 * kerning; other text goes to Qt whole. Const methods fill these caches without a lock, so one
 * QtTextMetrics belongs to one thread at a time.
 */
#include "ui/QtTextMetrics.h"

#include <QFontDatabase>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// A PostScript family name ("DejaVuSansMono") as the font database names it ("DejaVu Sans Mono").
QString familyOf(const QString& postScriptFamily) {
    // The families are scanned once per name. A name without a match is stored as itself, so it is
    // not searched for again.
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
    // "Helvetica-BoldOblique" splits at index 9; a dash at index 0 splits nothing, and the whole
    // name is the family.
    const QString family = dash > 0 ? name.left(dash) : name;
    const QString style = dash > 0 ? name.mid(dash + 1) : QString();
    QFont f(familyOf(family));
    // NaN and infinity give 12; 0.4 is raised to 1, and 11.5 rounds to 12 pixels.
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

struct QtTextMetrics::Measures {
    explicit Measures(const QFont& f) : metrics(f), pairKerning(size_t(1) << 16, kUnknown) { advance.fill(kUnknown); }
    // Marks a slot not yet measured. Zero would not do, since many pairs have a kerning of 0.
    static constexpr double kUnknown = -1e300;
    QFontMetricsF metrics;
    std::array<double, 256> advance;
    std::vector<double> pairKerning; // by the two characters: what the pair adds to their two advances
    double of(char16_t c) {
        double& a = advance[c];
        if (a == kUnknown) a = metrics.horizontalAdvance(QChar(c));
        return a;
    }
    double kerning(char16_t a, char16_t b) {
        // Both characters must be below 0x100: 'A' (0x41) and 'V' (0x56) use slot 0x4156 of the
        // 65536. If each advances 8 and the pair 15, the slot holds -1.
        double& k = pairKerning[size_t(a) << 8 | b];
        if (k == kUnknown) {
            const QChar pair[2] = {QChar(a), QChar(b)};
            k = metrics.horizontalAdvance(QString(pair, 2)) - of(a) - of(b);
        }
        return k;
    }
};

QtTextMetrics::QtTextMetrics() = default;

QtTextMetrics::~QtTextMetrics() {
    qDeleteAll(m_cache);
}

QtTextMetrics::Measures& QtTextMetrics::measures(const Font& font) const {
    if (m_lastMeasures && font.name == m_last.name && font.size == m_last.size) return *m_lastMeasures;
    const QString key = font.name + QLatin1Char('/') + QString::number(double(font.size));
    auto it = m_cache.find(key);
    // Each Measures lives on the heap, so m_lastMeasures and the references handed out stay valid
    // when the hash grows.
    if (it == m_cache.end()) it = m_cache.insert(key, new Measures(qFontFromFont(font)));
    m_last = font;
    m_lastMeasures = it.value();
    return *m_lastMeasures;
}

const QFontMetricsF& QtTextMetrics::metrics(const Font& font) const {
    return measures(font).metrics;
}

double QtTextMetrics::width(const Font& font, const QString& text) const {
    Measures& m = measures(font);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Other scripts may join or reorder their characters: they are shaped whole.
    if (n > 64 || std::any_of(p, p + n, [](char16_t c) { return c >= 0x100 || c < 0x20; }))
        return m.metrics.horizontalAdvance(text);
    // With the advances above, "AV" comes to 8 + 8 - 1 = 15, the width Qt gives the pair.
    double w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        w += m.of(p[i]);
        if (i > 0) w += m.kerning(p[i - 1], p[i]);
    }
    return w;
}

double QtTextMetrics::height(const Font& font) const {
    return metrics(font).height();
}
