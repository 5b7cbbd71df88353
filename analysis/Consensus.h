#pragma once

#include "analysis/NucleotideCode.h"
#include "model/Sequence.h"

#include <QByteArray>

#include <vector>

// What the consensus looks at besides the rows.
struct ConsensusSettings {
    qint64 bioProperty = 0;            // gBioProperty: 0 and 3 vote by bases, 1 and 2 by residues
    bool useGaps = false;              // bUseHiFnInConsensus: "-" is a vote
    bool findWithCodeOnlyTerm = false; // the matching switch that decides which bases a residue overlaps
};

struct Consensus {
    qint64 frontSpace = 0; // the smallest front space of the rows
    QByteArray residues;   // one character per column frontSpace + 1 .. the last column
};

// The consensus of rows column by column. Letter cases count alike. A nucleotide column gives the
// ambiguity letter of its most voted bases ("-" when "-" alone wins or nothing votes); any other
// column gives its one most frequent residue when that holds at least half the voters, else "X".
Consensus consensusOf(const std::vector<SequencePtr>& rows, const ConsensusSettings& settings);
