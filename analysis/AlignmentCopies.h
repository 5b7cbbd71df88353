#pragma once

#include "model/FactorDic.h"

#include <QByteArray>

#include <functional>

// What an alignment that rewrites every shown row saves first: a gapless copy of each row with its
// name, dictionary and traces, and the records in residue numbers (the count of residues up to a
// column, from 1), which no gap changes. During the alignment the rows are named by their index.
struct AlignmentCopies {
    SequenceArray gTempSeqArray; // copy k: shown row k without its gaps
    SequenceArray gOrder;        // the shown rows in the order they had at the save
    BoxDicArray gBoxArray;
    FindDicArray gFindDicArrayF;
    FindDicArray gFindDicArrayR;
    SelectionDicArray gSelectedDicArray;
};

// One aligned row of an outside result: the index of the row it came from, its residues and front.
struct AlignedRow {
    qint64 index = 0;
    QByteArray residues;
    qint64 gFrontSpace = 0;
};

namespace AlignmentCopiesOps {

// _setTempDic: columns become residue numbers; a name record stays one, a box without shape gets 0.
template <class R> void _setTempDic(std::vector<std::shared_ptr<R>>& array);

// The column of residue number m of a row (1-based), by a table of its non-gap residues.
class GapIndex {
public:
    explicit GapIndex(const Sequence& row);
    qint64 column(qint64 m) const;

private:
    qint64 m_front;
    qint64 m_gaps;
    std::vector<qint32> m_residueAt; // index of the m-th residue, m from 1
};

// _preArignment: copies the records and the rows, then names the shown rows "0", "1", ...
// checkFASTASequence is handed every shown row whose residues hold ">".
void _preArignment(FactorDic& dic, AlignmentCopies& copies,
                   const std::function<void(const SequencePtr&)>& checkFASTASequence = {});

// _postAlignment: the rows back in their order with their names, dictionaries and traces (peaks
// interpolated over the new gaps), and every record back on its residues. `aligned` first gives the
// rows of an outside alignment their residues and fronts; indexes that name no row are skipped.
void _postAlignment(FactorDic& dic, AlignmentCopies& copies, const std::vector<AlignedRow>& aligned = {});

// The web alignment's result as the driver leaves it: rows appended after the n rows sent, each named
// by the index of the row it came from. They are taken out of the shown rows.
std::vector<AlignedRow> takeAppendedRows(FactorDic& dic, qsizetype rowsSent);

// The row's residues without gaps, its peaks with them; the rest of the row as it is.
SequencePtr gaplessCopy(const Sequence& row);

} // namespace AlignmentCopiesOps
