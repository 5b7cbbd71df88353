#pragma once

#include <QByteArray>
#include <QStringList>

class CodonTranslator;

// The back-translation table of a segment (NtView.drawText:): nine lines, each ending with a line
// feed: the residues between blanks, the degenerate codon of each, "---", then the first to sixth
// codon of each residue (three blanks where it has fewer). With sortUsage the codons of a residue
// come by their counts, largest first (equal counts in table order); with insertSpace each residue's
// column is four characters wide.
QStringList backTranslationTable(const QByteArray& residues, const CodonTranslator& table, bool sortUsage,
                                 bool insertSpace);

// The sum of the active table's usage counts (0: the table cannot sort).
qint64 codonUsageSum(const CodonTranslator& table);

// The residues of the first selection's columns charNo..charNo2 that lie on its row (empty for a
// name or no selection).
struct FactorDic;
QByteArray backTranslationSegment(const FactorDic& dic);
