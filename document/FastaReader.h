#pragma once

#include "document/DocumentArchive.h"

#include <QByteArray>

struct FastaReadResult {
    SequenceArray rows;
    std::vector<Diagnostic> notes;
};

// A plain FASTA reader: each ">" line starts a row named by the rest of the line; the
// residues are the other lines without their white space. Lines before the first ">" are skipped.
FastaReadResult readFasta(const QByteArray& text);
