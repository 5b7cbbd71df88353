/*
 * Builds colours, reduces them to RGBA for drawing, compares them and turns them to text and back.
 * The kind decides how many slots of c count and where alpha sits, so the methods branch on it or
 * ask componentCount. A named colour carries no components of its own: drawing, comparing and text
 * all go through its fallback.
 */
#include "platform/Color.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

Color Color::rgb(float r, float g, float b, float a) {
    Color col;
    col.kind = CalibratedRGB;
    col.c = {r, g, b, a, 0};
    return col;
}

Color Color::white(float w, float a) {
    Color col;
    col.kind = CalibratedWhite;
    col.c = {w, a, 0, 0, 0};
    return col;
}

// Counts include alpha. Named and unknown kinds give 0, so loops over the components do nothing
// for them.
int Color::componentCount(int kind) {
    switch (kind) {
    case CalibratedRGB:
    case DeviceRGB:
        return 4;
    case CalibratedWhite:
    case DeviceWhite:
        return 2;
    case DeviceCMYK:
        return 5;
    default:
        return 0;
    }
}

std::array<float, 4> Color::rgba() const {
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    switch (kind) {
    case CalibratedRGB:
    case DeviceRGB:
        return {clamp(c[0]), clamp(c[1]), clamp(c[2]), clamp(c[3])};
    case CalibratedWhite:
    case DeviceWhite:
        return {clamp(c[0]), clamp(c[0]), clamp(c[0]), clamp(c[1])};
    case DeviceCMYK: {
        // Black scales what each ink leaves: cyan 0.5 with black 0.5 gives red (1 - 0.5) * (1 -
        // 0.5) = 0.25. Alpha is the fifth component here.
        float k = clamp(c[3]);
        return {(1 - clamp(c[0])) * (1 - k), (1 - clamp(c[1])) * (1 - k), (1 - clamp(c[2])) * (1 - k), clamp(c[4])};
    }
    case Named:
        if (fallback) return fallback->rgba();
        return {0, 0, 0, 1};
    default:
        return {0, 0, 0, 1};
    }
}

// Compares what is stored, not what is drawn: white(0) and rgb(0, 0, 0) both draw black but differ
// in kind, so they are unequal.
bool Color::operator==(const Color& o) const {
    if (kind != o.kind) return false;
    if (kind == Named) {
        if (catalog != o.catalog || name != o.name) return false;
        if (bool(fallback) != bool(o.fallback)) return false;
        // Fallbacks are compared by value, so two separately allocated but equal ones match.
        return !fallback || *fallback == *o.fallback;
    }
    const int n = componentCount(kind);
    for (int i = 0; i < n; ++i)
        if (c[i] != o.c[i]) return false;
    return true;
}

static const char* kindWord(int kind) {
    switch (kind) {
    case Color::CalibratedRGB:
        return "rgb";
    case Color::DeviceRGB:
        return "devicergb";
    case Color::CalibratedWhite:
        return "white";
    case Color::DeviceWhite:
        return "devicewhite";
    case Color::DeviceCMYK:
        return "cmyk";
    default:
        return "";
    }
}

QString Color::toText() const {
    if (kind == Named) {
        QString fb = fallback ? fallback->toText() : QString();
        return QStringLiteral("named(%1 %2 %3)").arg(catalog, name, fb);
    }
    QStringList parts;
    // Nine significant digits are enough for a float to read back as the same value.
    for (int i = 0; i < componentCount(kind); ++i) parts << QString::number(double(c[i]), 'g', 9);
    return QString::fromLatin1(kindWord(kind)) + QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool Color::fromText(const QString& text, Color* out) {
    // The greedy body runs to the last closing bracket, which keeps the brackets of a nested
    // fallback such as "named(x y rgb(1 0 1 1))" together.
    static const QRegularExpression re(QStringLiteral("^\\s*([a-z]+)\\((.*)\\)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const QString word = m.captured(1);
    const QString body = m.captured(2);
    Color col;
    if (word == QLatin1String("named")) {
        // named(catalog name fallback...)
        const int s1 = body.indexOf(QLatin1Char(' '));
        if (s1 < 0) return false;
        const int s2 = body.indexOf(QLatin1Char(' '), s1 + 1);
        // The second space is required even without a fallback; toText writes it in that case too.
        if (s2 < 0) return false;
        col.kind = Named;
        col.catalog = body.left(s1);
        col.name = body.mid(s1 + 1, s2 - s1 - 1);
        const QString fb = body.mid(s2 + 1);
        if (!fb.trimmed().isEmpty()) {
            Color f;
            if (!fromText(fb, &f) || f.kind == Named) return false;
            col.fallback = std::make_shared<const Color>(f);
        }
        *out = col;
        return true;
    }
    int kind = 0;
    // Relies on the component kinds being numbered without gaps; 0 stays free to mean that no word
    // matched.
    for (int k = CalibratedRGB; k <= DeviceCMYK; ++k)
        if (word == QLatin1String(kindWord(k))) kind = k;
    if (!kind) return false;
    const QStringList parts = body.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An exact count also keeps the index below within the five slots of c.
    if (parts.size() != componentCount(kind)) return false;
    col.kind = kind;
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        col.c[i] = parts[i].toFloat(&ok);
        if (!ok) return false;
    }
    *out = col;
    return true;
}
