#pragma once

#include <QtGlobal>

// The 32-bit build keeps the property rows, the basicity and the scale index in single precision.
#if defined(ALIGNARIX32)
using PropertyReal = float;
#else
using PropertyReal = double;
#endif

// AminoScaleIndex: the column of the residue property rows; column 0 holds 0.
enum AminoScaleIndex : int {
    AminoScaleNone = 0,
    AminoScaleKyteDoolittle = 1,
    AminoScaleHoppWoods = 2,
    AminoScaleCornette = 3,
    AminoScaleEisenberg = 4, // consensus
    AminoScaleRose = 5,
    AminoScaleJanin = 6,
    AminoScaleEngelman = 7, // GES
};
constexpr int kAminoScaleCount = 8;

// The basicity and the property row of one amino-acid letter.
struct ResidueProperty {
    char letter;
    PropertyReal basicity;
    PropertyReal scale[kAminoScaleCount];
};

// The row of a letter ("a" to "z" read as upper case), or null for a letter without properties.
const ResidueProperty* residueProperty(quint32 letter) noexcept;

// AminoChar:basicity:hydrophobicity: `hydrophobicity` holds the scale index on entry (truncated toward
// zero) and the letter's value in that column on return. A letter without properties gives 0 and 0;
// an index outside 0 to 7 reads as column 0.
void AminoChar(quint32 letter, PropertyReal& basicity, PropertyReal& hydrophobicity) noexcept;
