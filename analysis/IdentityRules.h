#pragma once

#include "analysis/NucleotideCode.h"
#include "model/Records.h"
#include "platform/Color.h"

#include <bitset>

#include <vector>

struct FactorDic;

// Which residues of one column count as identical under rules 1 and 2, all at once.
struct IdentityColumn {
    std::bitset<256> identical;
};

// The one definition of equal and identical residues, and the residue colours. Rule 0 compares
// every row with the first shown row; rule 1 asks for gAppointedNumber equal residues in the
// column, rule 2 for gAppointedPercent of the column's residues. A plain value: the view and the
// workers each hold their own.
struct IdentityRules {
    qint64 gIdentityMode = 0;
    qint64 gAppointedNumber = 2;
    double gAppointedPercent = 50;
    bool bUpperLower = false;
    bool bComplexCode = false;
    qint64 bioProperty = 0;
    NucleotideCode::CodeCheckSwitches switches; // how ambiguity codes match

    // The rules of a document, with the matching switches as BioFunctions would give them.
    static IdentityRules of(const FactorDic& dic);

    bool caseInsensitiveCompare(char16_t a, char16_t b) const;
    // Whether residue u counts as equal to r.
    bool equal(char16_t r, char16_t u) const;
    bool identity(const SequenceArray& shown, const Sequence& s, qint64 column) const;
    // The answers of identity() under rules 1 and 2 for `count` columns from `first`: one pass over the rows.
    std::vector<IdentityColumn> identityColumns(const SequenceArray& shown, qint64 first, qint64 count) const;
    // The percent of identical residues of row r over columns from..to, with the matches and the
    // counted columns; 0/0 gives NaN.
    double floatBoxIdentityFrom(const SequenceArray& shown, qint64 from, qint64 to, const Sequence& r, qint64* matches,
                                qint64* counted) const;
    // Whether the rule counts column m of row r at all (the columns that boxIdentity reports).
    bool countsColumn(const SequenceArray& shown, const Sequence& r, qint64 m) const;

    // The colour of a residue by its type.
    static Color charColor(char16_t ch, qint64 bioProperty, const Color& foreColor);
};
