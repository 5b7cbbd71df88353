#pragma once

#include "model/FactorDic.h"

#include <QByteArray>

// FASTA text of the shown rows, as the export and the web alignment write it.
namespace FastaExport {

enum class Spaces { Keep, Underscore }; // the answer of the space prompt

// FASTASequence:to:of: the row's slice for columns from..to (0, 0: the whole row with its leading
// gaps), or nothing when the range holds none of its residues.
QByteArray FASTASequence(qint64 from, qint64 to, const Sequence& row, bool deleteGaps = false);
// FASTASequence:to: ">" name "\n" slice "\n\n" for every shown row with a slice, in display order; the
// writer encodes it.
QString FASTASequence(const SequenceArray& shown, qint64 from, qint64 to, Spaces spaces = Spaces::Keep,
                      bool deleteGaps = false);
// Whether some row's name holds a space (the space prompt is asked then).
bool hasSpaceInNames(const SequenceArray& shown, qint64 from, qint64 to);

// checkFASTASequence: the shown rows whose residues hold ">" (each gets the alert "FASTA has >").
SequenceArray checkFASTASequence(const SequenceArray& shown);

} // namespace FastaExport
