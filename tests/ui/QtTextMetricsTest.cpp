// Widths from cached character and pair advances against Qt's shaping of the whole text.
#include "ui/QtTextMetrics.h"

#include <gtest/gtest.h>

#include <random>

// Measures 400 random texts of 1 to 30 characters in each of four fonts and expects every width to
// equal Qt's advance for the whole string. The fixed seed gives the same texts on every run, so a
// failure can be repeated.
TEST(QtTextMetrics, NamesMeasureAsShapedWhole) {
    std::mt19937 random(28);
    const QString alphabet = QStringLiteral("ACGTacgtNnXx0123456789_-.|:/ ()[]AVWTYfilrkjé");
    for (const char* name : {"Helvetica", "Times-Roman", "DejaVuSansMono", "Courier-Bold"}) {
        Font font;
        font.name = QString::fromLatin1(name);
        font.size = 13;
        // One instance serves all texts of a font, so later texts also meet advances kept from
        // earlier ones.
        QtTextMetrics measured;
        const QFontMetricsF shaped(qFontFromFont(font));
        for (int i = 0; i < 400; ++i) {
            QString text;
            for (int n = 1 + int(random() % 30); n > 0; --n)
                text += alphabet.at(int(random() % uint(alphabet.size())));
            EXPECT_NEAR(measured.width(font, text), shaped.horizontalAdvance(text), 1e-9)
                << name << " " << qPrintable(text);
        }
        EXPECT_NEAR(measured.width(font, QStringLiteral("Ω ω")), shaped.horizontalAdvance(QStringLiteral("Ω ω")), 1e-9);
    }
}
