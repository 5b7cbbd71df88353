#pragma once

#include "model/FactorDic.h"

#include <QByteArray>

#include <array>
#include <functional>

// Molecular weight and composition of residue ranges: the report of the molecular-weight sheet.
namespace MolecularWeight {

// Weight of one nucleotide letter (upper case) as held, 0 for letters outside the table.
double nucleotideWeight(char letter);
// Weight of one free amino acid (upper case), 0 for letters outside the table.
double aminoAcidWeight(char letter);

// The residues of a range counted by upper-case byte.
struct Composition {
    qint64 n = 0; // residues, gaps not counted
    std::array<qint64, 256> count{};
};
// Counts the bytes from..to by upper-case letter, "-" left out; true when they hold no lower case and no "-".
bool countResidues(const char* from, const char* to, Composition& c);
// Upper-cases the bytes from..to into out without their "-"; returns the end of what it wrote.
char* copyResidues(const char* from, const char* to, char* out);
// Both.
char* addResidues(const char* from, const char* to, char* out, Composition& c);

// The layout's extent, for ranges past the end of a circular row that fills it.
struct Frame {
    qint64 gBioProperty = 0;
    bool gb0UnCount = true;
    qint64 gFrontLenMin = 0;
    qint64 gSeqLenMax = 0;
};
Frame frameOf(const FactorDic& dic);

// _molWeight: the report block of columns c1..c2 of a row. A range past the row's residues is clipped,
// except that on a circular document a range past the end of a row filling the layout continues at
// its start. A range without residues reports zero counts and "no residues".
QByteArray _molWeight(const Sequence& s, qint64 c1, qint64 c2, const Frame& frame);
// The same block appended to out.
void appendMolWeight(QByteArray& out, const Sequence& s, qint64 c1, qint64 c2, const Frame& frame);

// molWeight: the blocks of the selections in their order (selected names add nothing), or, with none,
// of every whole shown row. UTF-8.
QByteArray molWeight(const FactorDic& dic, const SelectionDicArray& selections);
// The same report handed to a sink piece by piece, in order (the rows' own bytes where they need no change);
// false when the sink refused a piece.
using Sink = std::function<bool(const char* data, qint64 size)>;
bool writeMolWeight(const FactorDic& dic, const SelectionDicArray& selections, const Sink& sink);

} // namespace MolecularWeight
