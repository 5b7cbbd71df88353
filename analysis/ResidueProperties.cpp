/*
 * Looks up the basicity of an amino-acid letter and its value on a chosen hydrophobicity scale. An
 * index built at compile time leads from the letter to its row in a constant table, and AminoChar
 * picks the requested column from that row. Calls share no changing state.
 */
#include "analysis/ResidueProperties.h"

#include <array>

namespace {
// basicity, then columns 0 to 7: none, Kyte-Doolittle, Hopp-Woods, Cornette, Eisenberg consensus,
// Rose, Janin, Engelman (GES).
// clang-format off
constexpr ResidueProperty kRows[] = {
    {'A', -0.2, {0, 1.8, -0.5, 0.2, 0.62, 0.74, 0.3, 1.6}},
    {'C', 0.2, {0, 2.5, -1.0, 4.1, 0.29, 0.91, 0.9, 2.0}},
    {'D', -2, {0, -3.5, 3.0, -3.1, -0.9, 0.62, -0.6, -9.2}},
    {'E', -2, {0, -3.5, 3.0, -1.8, -0.74, 0.62, -0.7, -8.2}},
    {'F', 0, {0, 2.8, -2.5, 4.4, 1.19, 0.88, 0.5, 3.7}},
    {'G', 0.2, {0, -0.4, 0, 0, 0.48, 0.72, 0.3, 1.0}},
    {'H', 1, {0, -3.2, -0.5, 0.5, -0.4, 0.78, -0.1, -3.0}},
    {'I', -0.2, {0, 4.5, -1.8, 4.8, 1.38, 0.88, 0.7, 3.1}},
    {'K', 2, {0, -3.9, 3.0, -3.1, -1.5, 0.52, -1.8, -8.8}},
    {'L', -0.2, {0, 3.8, -1.8, 5.7, 1.06, 0.85, 0.5, 2.8}},
    {'M', -0.2, {0, 1.9, -1.3, 4.2, 0.64, 0.85, 0.4, 3.4}},
    {'N', 0.2, {0, -3.5, 0.2, -0.5, -0.78, 0.63, -0.5, -4.8}},
    {'P', -0.2, {0, -1.6, 0, -2.2, 0.12, 0.64, -0.3, -0.2}},
    {'Q', 0.2, {0, -3.5, 0.2, -2.8, -0.85, 0.62, -0.7, -4.1}},
    {'R', 2, {0, -4.5, 3.0, 1.4, -2.53, 0.64, -1.4, -12.3}},
    {'S', 0.2, {0, -0.8, 0.3, -0.5, -0.18, 0.66, -0.1, 0.6}},
    {'T', 0.2, {0, -0.7, -0.4, -1.9, -0.05, 0.7, -0.2, 1.2}},
    {'V', -0.2, {0, 4.2, -1.5, 4.7, 1.08, 0.86, 0.6, 2.6}},
    {'W', 0, {0, -0.9, -3.4, 1.0, 0.81, 0.85, 0.3, 1.9}},
    {'Y', 0, {0, -1.3, -2.3, 3.2, 0.26, 0.76, -0.4, -0.7}},
};
// clang-format on

// Row number + 1 of each letter A to Z, 0 for none.
constexpr std::array<quint8, 26> makeIndex() {
    std::array<quint8, 26> index{};
    // The table's letters must be upper case, or the subscript would leave the 26 entries. The
    // stored number is one more than the row's subscript: C, the second row, stores 2 in entry 2.
    for (size_t i = 0; i < std::size(kRows); ++i)
        index[size_t(kRows[i].letter - 'A')] = quint8(i + 1);
    return index;
}
constexpr std::array<quint8, 26> kIndex = makeIndex();
} // namespace

const ResidueProperty* residueProperty(quint32 letter) noexcept {
    if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    if (letter < 'A' || letter > 'Z') return nullptr;
    const quint8 row = kIndex[letter - 'A'];
    return row ? &kRows[row - 1] : nullptr;
}

void AminoChar(quint32 letter, PropertyReal& basicity, PropertyReal& hydrophobicity) noexcept {
    // The same argument brings the scale index in and carries the value out, so it is read before
    // it is zeroed. For K with index 1 the call ends with basicity 2 and hydrophobicity -3.9.
    const PropertyReal index = hydrophobicity;
    basicity = 0;
    hydrophobicity = 0;
    const ResidueProperty* row = residueProperty(letter);
    if (!row) return;
    // Does not depend on the index, so a call with an index outside the columns still gets the
    // basicity.
    basicity = row->basicity;
    // NaN and values outside the columns fail both tests and read as column 0.
    if (index > -1 && index < kAminoScaleCount) hydrophobicity = row->scale[int(index)];
}
