#pragma once

#include <QString>

#include <array>
#include <memory>

// A colour as the native files hold it: the colour space kind and its float components
// (or a named colour with its fallback). GUI-free; the views turn it into a QColor.
struct Color {
    enum Kind : int {
        CalibratedRGB = 1,
        DeviceRGB = 2,
        CalibratedWhite = 3,
        DeviceWhite = 4,
        DeviceCMYK = 5,
        Named = 6,
    };

    int kind = CalibratedRGB;
    std::array<float, 5> c{0, 0, 0, 1, 0}; // rgba, white+alpha, or cmyk+alpha
    QString catalog;                        // Named only
    QString name;                           // Named only
    std::shared_ptr<const Color> fallback;  // Named only

    static Color rgb(float r, float g, float b, float a = 1.0f);
    static Color white(float w, float a = 1.0f);

    static int componentCount(int kind);
    static bool isKnownKind(int kind) { return kind >= CalibratedRGB && kind <= Named; }

    // Red, green, blue and alpha in 0..1 for drawing.
    std::array<float, 4> rgba() const;

    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }

    // Readable text form used in the user's defaults, e.g. "rgb(1 0 1 1)", "white(0 1)".
    QString toText() const;
    static bool fromText(const QString& text, Color* out);

    // Default colours of the system.
    static Color black() { return white(0); }
    static Color whiteColor() { return white(1); }
    static Color magenta() { return rgb(1, 0, 1); }
    static Color yellow() { return rgb(1, 1, 0); }
    static Color red() { return rgb(1, 0, 0); }
    static Color green() { return rgb(0, 1, 0); }
};
