#pragma once

#include "model/FactorDic.h"

#include <QtGlobal>

#include <memory>
#include <vector>

// Keeps the selections, boxes and find hits of the document on their residues while rows are
// edited, moved, hidden and shown. Rows are compared by identity; records are changed in place,
// so every holder of a record sees the change.
class MyViewRecords {
public:
    // Both are held by reference and must outlive this object.
    MyViewRecords(FactorDic& factorDic, std::vector<qint64>& gSearchArray);

    // Adds value to each end at or after column `after`; a name record stays. No clamping.
    SelectionDic& _addValue(qint64 value, SelectionDic& dic, qint64 after);
    // _addValue over the row's records of one array, last to first.
    template <typename Array> void _moveBoxsCore(Array& array, const SequencePtr& sequence, qint64 after, qint64 value);
    // Over gBoxArray, gFindDicArrayF and gFindDicArrayR.
    void _moveFoundsAndBoxsOf(const SequencePtr& sequence, qint64 after, qint64 value);
    // Over gSelectedDicArray, then as _moveFoundsAndBoxsOf. Parked records are not touched.
    void _moveSelectionsAndBoxsOf(const SequencePtr& sequence, qint64 after, qint64 value);
    // Moves every record of all eight arrays, and every entry of gSearchArray, by value.
    void _addSelectedPositions(qint64 value);
    // Drops the row's boxes and hits with an end in from..to; selections stay.
    void _cleanBoxsOf(const SequencePtr& sequence, qint64 from, qint64 to);
    // Merges overlapping selections of one row; the earlier record survives in its place.
    void cleanSelectedDicArray();
    // Whether any shown row has its name selected.
    bool seqNameIsSeleced() const;
    // Removes the row's records from array, last to first, appending each to toArray when mode > 0.
    template <typename Array> void _deleteDicOf(Array& array, const SequencePtr& sequence, int mode, Array& toArray);
    // 0: drops the row's records; 1: parks them (row hidden); 2: brings them back (row shown).
    // Every mode empties gSearchArray.
    void deleteDicsOf(const SequencePtr& sequence, int mode);

    // The records after an edit of one row, given in the columns as they were before the edit.
    // Ends on columns that the edit removes go to the nearest kept column inside the record; a
    // record left with nothing is dropped.
    // One residue typed after column n.
    void recordsAfterTyping(const SequencePtr& row, qint64 n);
    // Columns c1..c2 replaced by t characters (c2 = c1 - 1: t characters inserted before c1).
    void recordsAfterReplacing(const SequencePtr& row, qint64 c1, qint64 c2, qint64 t);
    // Many replacements at once, in one pass over the records: for each row its edits, apart and in
    // ascending columns. The records end as after recordsAfterReplacing of each edit from the last to the first.
    struct ColumnEdit {
        qint64 c1, c2, t;
    };
    struct RowEdits {
        SequencePtr row;
        std::vector<ColumnEdit> edits;
    };
    void recordsAfterReplacingRows(const std::vector<RowEdits>& rows);
    // Columns c1..c2 deleted, the part right of them closing up.
    void recordsAfterDeleting(const SequencePtr& row, qint64 c1, qint64 c2);
    // Columns c1..c2 deleted, the part left of them moving right.
    void recordsAfterDeletingLeftMovingRight(const SequencePtr& row, qint64 c1, qint64 c2);
    // A gap inserted after column n of a row that holds column n.
    void recordsAfterGapColumn(const SequencePtr& row, qint64 n);
    // Segment c1..c2 slid by d columns (negative: left) through the gaps beside it.
    void recordsAfterSlide(const SequencePtr& row, qint64 c1, qint64 c2, qint64 d);
    // The whole row moved by d columns (negative: left).
    void recordsAfterRowMove(const SequencePtr& row, qint64 d);
    // A press moved one residue from column `from` to column `to` through gaps; boxes and hits
    // follow it, selections stay.
    void recordsAfterPress(const SequencePtr& row, qint64 from, qint64 to);
    // Every row moved by d columns.
    void recordsAfterAlignmentShift(qint64 d);

private:
    // A record with an end on a column that the edit removed.
    struct LostEnds {
        SelectionDicPtr record;
        bool first;
        bool last;
    };
    struct LostEndsOfRow {
        std::vector<LostEnds> selections, boxes, findsF, findsR;
    };

    bool isRange(const SelectionDicPtr& r) const;
    void shift(const SelectionDicPtr& r, qint64 after, qint64 value);
    void noteColumnZero(const SelectionDicPtr& r);
    // The row's forward ranges with an end in the removed columns from..to.
    LostEndsOfRow lostEnds(const SequencePtr& row, qint64 from, qint64 to, bool selections, bool boxesAndHits) const;
    // Their lost first ends go to column `first`, their lost last ends to `last` (the new columns of
    // the nearest kept neighbours); a record left with nothing is dropped.
    void placeLostEnds(const LostEndsOfRow& lost, qint64 first, qint64 last);

    FactorDic& m_dic;
    std::vector<qint64>& m_gSearchArray;
    // Range records that a move left of the row's start put on column 0, where they would read as
    // selected names; the next whole-alignment shift takes them back.
    std::vector<std::weak_ptr<SelectionDic>> m_atColumnZero;
};

template <typename Array>
void MyViewRecords::_moveBoxsCore(Array& array, const SequencePtr& sequence, qint64 after, qint64 value) {
    for (auto i = array.size(); i-- > 0;)
        if (array[i]->Sequence == sequence) shift(array[i], after, value);
}

template <typename Array>
void MyViewRecords::_deleteDicOf(Array& array, const SequencePtr& sequence, int mode, Array& toArray) {
    for (auto i = array.size(); i-- > 0;) {
        if (array[i]->Sequence != sequence) continue;
        if (mode > 0) toArray.push_back(array[i]);
        array.erase(array.begin() + qsizetype(i));
    }
}
