#include "analysis/BioFunctions.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Published values, in the papers' order A R N D C Q E G H I L K M F P S T W Y V.
constexpr char kOrder[] = "ARNDCQEGHILKMFPSTWYV";
struct PublishedScale {
    AminoScaleIndex column;
    const char* name;
    double values[20];
};
const PublishedScale kPublished[] = {
    // Kyte & Doolittle 1982, J. Mol. Biol. 157:105.
    {AminoScaleKyteDoolittle, "Kyte-Doolittle", {1.8, -4.5, -3.5, -3.5, 2.5,  -3.5, -3.5, -0.4, -3.2, 4.5,
                                                 3.8, -3.9, 1.9,  2.8,  -1.6, -0.8, -0.7, -0.9, -1.3, 4.2}},
    // Hopp & Woods 1981, PNAS 78:3824.
    {AminoScaleHoppWoods, "Hopp-Woods", {-0.5, 3.0, 0.2,  3.0,  -1.0, 0.2, 3.0,  0.0,  -0.5, -1.8,
                                         -1.8, 3.0, -1.3, -2.5, 0.0,  0.3, -0.4, -3.4, -2.3, -1.5}},
    // Eisenberg, Schwarz, Komaromy & Wall 1984, J. Mol. Biol. 179:125, normalized consensus.
    {AminoScaleEisenberg, "Eisenberg consensus", {0.62, -2.53, -0.78, -0.90, 0.29, -0.85, -0.74, 0.48, -0.40, 1.38,
                                                  1.06, -1.50, 0.64,  1.19,  0.12, -0.18, -0.05, 0.81, 0.26,  1.08}},
    // Engelman, Steitz & Goldman 1986, Annu. Rev. Biophys. Biophys. Chem. 15:321 (GES).
    {AminoScaleEngelman, "Engelman (GES)", {1.6, -12.3, -4.8, -9.2, 2.0,  -4.1, -8.2, 1.0, -3.0, 3.1,
                                            2.8, -8.8,  3.4,  3.7,  -0.2, 0.6,  1.2,  1.9, -0.7, 2.6}},
    // Janin 1979, Nature 277:491.
    {AminoScaleJanin, "Janin", {0.3, -1.4, -0.5, -0.6, 0.9,  -0.7, -0.7, 0.3, -0.1, 0.7,
                                0.5, -1.8, 0.4,  0.5,  -0.3, -0.1, -0.2, 0.3, -0.4, 0.6}},
};

PropertyReal scaleValue(quint32 letter, double index, PropertyReal* basicity = nullptr) {
    PropertyReal b = 99, h = PropertyReal(index);
    BioFunctions::AminoChar(letter, b, h);
    if (basicity) *basicity = b;
    return h;
}

TEST(ResidueProperties, PublishedScales) {
    for (const PublishedScale& scale : kPublished)
        for (int i = 0; i < 20; ++i) {
            const PropertyReal expected = PropertyReal(scale.values[i]);
            EXPECT_EQ(scaleValue(quint32(kOrder[i]), scale.column), expected) << scale.name << " " << kOrder[i];
            EXPECT_EQ(scaleValue(quint32(kOrder[i] - 'A' + 'a'), scale.column), expected) << scale.name;
        }
}

TEST(ResidueProperties, AminoCharEdges) {
    PropertyReal basicity = 0;
    EXPECT_EQ(scaleValue('k', 1, &basicity), PropertyReal(-3.9));
    EXPECT_EQ(basicity, 2);
    EXPECT_EQ(scaleValue('D', 1.99, &basicity), PropertyReal(-3.5)) << "the index is truncated";
    EXPECT_EQ(basicity, -2);
    EXPECT_EQ(scaleValue('R', 7.5), PropertyReal(-12.3));

    for (char letter : QByteArray("BJOUXZbjouxz*-?1 @[`{"))
        for (double index : {0.0, 1.0, 4.0, 7.0}) {
            EXPECT_EQ(scaleValue(quint32(uchar(letter)), index, &basicity), 0) << letter;
            EXPECT_EQ(basicity, 0) << letter;
        }
    // A code above 16 bits whose low bits spell a letter has no properties.
    EXPECT_EQ(scaleValue(0x10000u + 'K', 1, &basicity), 0);
    EXPECT_EQ(basicity, 0);

    for (char letter : QByteArray(kOrder)) {
        EXPECT_EQ(scaleValue(quint32(letter), 0), 0) << letter;
        EXPECT_EQ(scaleValue(quint32(letter), 0.9), 0) << letter;
    }
}

TEST(ResidueProperties, ScaleIndexOutOfRangeReadsAsColumnZero) {
    for (double index : {-1.0, -7.0, 8.0, 8.5, 100.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        PropertyReal basicity = 0;
        EXPECT_EQ(scaleValue('K', index, &basicity), 0) << index;
        EXPECT_EQ(basicity, 2) << index;
    }
}

} // namespace
