#pragma once

#include "platform/Font.h"

#include <QString>

// How the layout measures text: widths and heights in points, with a given font.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual double width(const Font& font, const QString& text) const = 0;
    // The height of one line of text.
    virtual double height(const Font& font) const = 0;
};

// Every character the same width: for tests and benchmarks.
class FixedTextMetrics final : public TextMetrics {
public:
    FixedTextMetrics(double charWidth = 7.0, double lineHeight = 14.0) : m_charWidth(charWidth), m_height(lineHeight) {}
    double width(const Font&, const QString& text) const override { return m_charWidth * double(text.size()); }
    double height(const Font&) const override { return m_height; }

private:
    double m_charWidth;
    double m_height;
};
