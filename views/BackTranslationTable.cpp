/*
 * Lays out text lines in which a stretch of residues stands over the codons that can encode it.
 * The residues come from the first selection, cut to the part lying on its row, and the codons
 * from the translator passed in. The functions keep no state, and a missing selection or usage
 * table yields an empty result or 0.
 */
#include "views/BackTranslationTable.h"

#include "analysis/CodonTranslator.h"
#include "model/FactorDic.h"

#include <algorithm>

QStringList backTranslationTable(const QByteArray& residues, const CodonTranslator& table, bool sortUsage,
                                 bool insertSpace) {
    QStringList lines;
    for (int i = 0; i < 9; ++i)
        lines << QString();
    const QString blank3 = QStringLiteral("   ");
    for (char r : residues) {
        const QString aa{QChar(char16_t(uchar(r)))};
        std::vector<NtDic> codons = table.NtDicArrayFromAA(aa);
        // Sorting works on the local vector, so the table keeps its own order. Counts 5, 9, 5 come
        // out as 9, 5, 5.
        if (sortUsage)
            std::stable_sort(codons.begin(), codons.end(),
                             [](const NtDic& a, const NtDic& b) { return a.Count > b.Count; });
        lines[0] += QLatin1Char(' ') + aa + QLatin1Char(' ');
        lines[1] += QString::fromLatin1(table.NtStringFromAA(aa));
        lines[2] += QStringLiteral("---");
        // Padding and cutting to three characters keeps the columns aligned; a seventh codon would
        // not be shown.
        for (int k = 0; k < 6; ++k)
            lines[3 + k] +=
                size_t(k) < codons.size() ? codons[size_t(k)].Seq.leftJustified(3, QLatin1Char(' '), true) : blank3;
        if (insertSpace)
            for (QString& line : lines)
                line += QLatin1Char(' ');
    }
    for (QString& line : lines)
        line += QLatin1Char('\n');
    return lines;
}

qint64 codonUsageSum(const CodonTranslator& table) {
    const CodonTableDic* t = table.table();
    if (!t) return 0;
    qint64 sum = 0;
    for (size_t i = 0; i < 64 && i < t->Count.size(); ++i)
        sum += t->Count[i];
    return sum;
}

QByteArray backTranslationSegment(const FactorDic& dic) {
    if (dic.gSelectedDicArray.empty()) return {};
    const SelectionDic& r = *dic.gSelectedDicArray.front();
    if (!r.Sequence || r.isNameRecord()) return {};
    const QByteArray& s = r.Sequence->gSequence();
    // Column f + 1 holds residue 0: with f = 2, columns 4..6 become indices 1..3.
    const qint64 f = r.Sequence->gFrontSpace();
    // Only the columns on the row's residues are read.
    const qint64 from = std::max<qint64>(std::min(r.charNo, r.charNo2) - f - 1, 0);
    const qint64 to = std::min<qint64>(std::max(r.charNo, r.charNo2) - f - 1, s.size() - 1);
    if (from > to) return {};
    return s.mid(from, to - from + 1);
}
