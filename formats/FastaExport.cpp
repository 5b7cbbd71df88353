/*
 * Cuts rows into column slices and joins them as FASTA text. The name check and the text builder
 * both go through the single-row cut, so a row with nothing in the range neither calls for the
 * space prompt nor gets a record.
 */
#include "formats/FastaExport.h"

#include <algorithm>

namespace FastaExport {

QByteArray FASTASequence(qint64 from, qint64 to, const Sequence& row, bool deleteGaps) {
    const qint64 f = row.gFrontSpace(), L = row.gSequence().size();
    QByteArray slice;
    if (from == 0 && to == 0) {
        slice = QByteArray(qsizetype(std::max<qint64>(f, 0)), '-') + row.gSequence();
    } else {
        // Columns count from 1 and the residues fill f + 1 to f + L: with f = 2, L = 5 and columns
        // 1..4, a = 3 and b = 4, so mid(0, 2) is cut.
        const qint64 a = std::max(from, f + 1), b = std::min(to, f + L);
        if (a > b) return {};
        slice = row.gSequence().mid(qsizetype(a - 1 - f), qsizetype(b - a + 1));
    }
    // A slice of gaps alone becomes empty here, and the text builder then skips the row.
    if (deleteGaps) slice.replace('-', QByteArray());
    return slice;
}

bool hasSpaceInNames(const SequenceArray& shown, qint64 from, qint64 to) {
    return std::any_of(shown.begin(), shown.end(), [&](const SequencePtr& s) {
        return s->gSequenceName().contains(QLatin1Char(' ')) && !FASTASequence(from, to, *s).isEmpty();
    });
}

QString FASTASequence(const SequenceArray& shown, qint64 from, qint64 to, Spaces spaces, bool deleteGaps) {
    QString out;
    for (const SequencePtr& s : shown) {
        const QByteArray slice = FASTASequence(from, to, *s, deleteGaps);
        if (slice.isEmpty()) continue;
        QString name = s->gSequenceName();
        if (spaces == Spaces::Underscore) name.replace(QLatin1Char(' '), QLatin1Char('_'));
        out += QLatin1Char('>') + name + QLatin1Char('\n') + QString::fromLatin1(slice) + QStringLiteral("\n\n");
    }
    return out;
}

SequenceArray checkFASTASequence(const SequenceArray& shown) {
    SequenceArray out;
    for (const SequencePtr& s : shown)
        if (s->gSequence().contains('>')) out.push_back(s);
    return out;
}

} // namespace FastaExport
