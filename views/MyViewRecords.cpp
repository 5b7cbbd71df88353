/*
 * Carries selections, boxes and find hits along when an edit changes the columns of a row. Each
 * edit follows one order: ends on columns about to vanish are gathered first, the records are then
 * moved in one or two threshold shifts, and the gathered ends are finally written to the nearest
 * kept column. That order matters because gathering works in the columns before the edit and
 * placing in those after it. The moves pass through one gate that leaves name records alone, yet
 * still moves a range that merely reads as one because it landed on column 0.
 */
#include "views/MyViewRecords.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// Each end is tested on its own, so a range across the threshold stretches or shrinks: 3..8 with
// after 5 and value 2 becomes 3..10.
void addToEnds(qint64 value, SelectionDic& dic, qint64 after) {
    if (dic.charNo >= after) dic.charNo += value;
    if (dic.charNo2 >= after) dic.charNo2 += value;
}

template <typename Array> void removeRecord(Array& array, const SelectionDicPtr& r) {
    std::erase_if(array, [&r](const auto& x) { return x.get() == r.get(); });
}

} // namespace

MyViewRecords::MyViewRecords(FactorDic& factorDic, std::vector<qint64>& gSearchArray)
    : m_dic(factorDic), m_gSearchArray(gSearchArray) {}

SelectionDic& MyViewRecords::_addValue(qint64 value, SelectionDic& dic, qint64 after) {
    if (!dic.isNameRecord()) addToEnds(value, dic, after);
    return dic;
}

// A record that reads as a name still counts as a range while it is in m_atColumnZero. The list
// holds weak pointers, so it keeps no deleted record alive.
bool MyViewRecords::isRange(const SelectionDicPtr& r) const {
    if (!r->isNameRecord()) return true;
    return std::any_of(m_atColumnZero.begin(), m_atColumnZero.end(),
                       [&r](const std::weak_ptr<SelectionDic>& w) { return w.lock() == r; });
}

// Call this after changing a range's ends. It first drops the old entry for r along with expired
// ones, so r is listed at most once and leaves the list once it no longer reads as a name.
void MyViewRecords::noteColumnZero(const SelectionDicPtr& r) {
    std::erase_if(m_atColumnZero, [&r](const std::weak_ptr<SelectionDic>& w) {
        const auto p = w.lock();
        return !p || p == r;
    });
    if (r->isNameRecord()) m_atColumnZero.push_back(r);
}

void MyViewRecords::shift(const SelectionDicPtr& r, qint64 after, qint64 value) {
    if (!isRange(r)) return;
    addToEnds(value, *r, after);
    noteColumnZero(r);
}

void MyViewRecords::_moveFoundsAndBoxsOf(const SequencePtr& sequence, qint64 after, qint64 value) {
    _moveBoxsCore(m_dic.gBoxArray, sequence, after, value);
    _moveBoxsCore(m_dic.gFindDicArrayF, sequence, after, value);
    _moveBoxsCore(m_dic.gFindDicArrayR, sequence, after, value);
}

void MyViewRecords::_moveSelectionsAndBoxsOf(const SequencePtr& sequence, qint64 after, qint64 value) {
    _moveBoxsCore(m_dic.gSelectedDicArray, sequence, after, value);
    _moveFoundsAndBoxsOf(sequence, after, value);
}

void MyViewRecords::_addSelectedPositions(qint64 value) {
    const auto all = [this, value](auto& array) {
        // The threshold is the record's own first end, so both ends of a forward range move by the
        // same amount.
        for (const auto& r : array)
            shift(r, r->charNo, value);
    };
    all(m_dic.gSelectedDicArray);
    all(m_dic.gBoxArray);
    all(m_dic.gFindDicArrayF);
    all(m_dic.gFindDicArrayR);
    all(m_dic.gDeltaSelectedDicArray);
    all(m_dic.gDeltaBoxArray);
    all(m_dic.gDeltaFindDicArrayF);
    all(m_dic.gDeltaFindDicArrayR);
    for (auto& column : m_gSearchArray)
        column += value;
}

void MyViewRecords::_cleanBoxsOf(const SequencePtr& sequence, qint64 from, qint64 to) {
    const auto inRange = [from, to](qint64 c) { return c >= from && c <= to; };
    const auto clean = [&](auto& array) {
        std::erase_if(array, [&](const auto& r) {
            // Only the ends count: for 4..6 a box 2..9 survives, while 2..5 goes. The columns are
            // those before the edit, so this has to run before the records are moved.
            return r->Sequence == sequence && isRange(r) && (inRange(r->charNo) || inRange(r->charNo2));
        });
    };
    clean(m_dic.gBoxArray);
    clean(m_dic.gFindDicArrayF);
    clean(m_dic.gFindDicArrayR);
}

void MyViewRecords::cleanSelectedDicArray() {
    auto& array = m_dic.gSelectedDicArray;
    if (array.size() < 2) return;
    // Working backwards keeps the records behind i already apart from each other. For forward
    // ranges at most one of them can then reach over each end of a, which is why a1 and a2 need no
    // refresh after a merge.
    for (auto i = array.size() - 1; i-- > 0;) {
        SelectionDic& a = *array[i];
        const qint64 a1 = a.charNo, a2 = a.charNo2;
        for (auto j = array.size() - 1; j > i; --j) {
            const SelectionDic& b = *array[j];
            if (b.Sequence != a.Sequence) continue;
            const qint64 b1 = b.charNo, b2 = b.charNo2;
            if (a1 <= b1 && b1 <= a2 && a2 <= b2) {
                a.charNo2 = b2; // b overlaps a's end or continues it
            } else if (b1 <= a1 && a1 <= b2 && b2 <= a2) {
                a.charNo = b1; // b overlaps a's start
            } else if (a1 <= b1 && b2 <= a2) {
                // b inside a
            } else if (b1 <= a1 && a2 <= b2) {
                a.charNo = b1; // a inside b
                a.charNo2 = b2;
            } else {
                continue; // apart
            }
            // Going down in j, an erase shifts only entries already handled. The reference a stays
            // valid because it refers to the record, not to its slot in the array.
            array.erase(array.begin() + qsizetype(j));
        }
    }
}

bool MyViewRecords::seqNameIsSeleced() const {
    return std::any_of(m_dic.gSequenceArray.begin(), m_dic.gSequenceArray.end(),
                       [](const SequencePtr& s) { return s->bNameSelected(); });
}

// Parking appends from last to first and bringing back does so again, so the row's records regain
// their order among themselves but end up behind those of other rows.
void MyViewRecords::deleteDicsOf(const SequencePtr& sequence, int mode) {
    auto& d = m_dic;
    if (mode == 0 || mode == 1) {
        _deleteDicOf(d.gBoxArray, sequence, mode, d.gDeltaBoxArray);
        _deleteDicOf(d.gSelectedDicArray, sequence, mode, d.gDeltaSelectedDicArray);
        _deleteDicOf(d.gFindDicArrayF, sequence, mode, d.gDeltaFindDicArrayF);
        _deleteDicOf(d.gFindDicArrayR, sequence, mode, d.gDeltaFindDicArrayR);
    } else if (mode == 2) {
        _deleteDicOf(d.gDeltaBoxArray, sequence, mode, d.gBoxArray);
        _deleteDicOf(d.gDeltaSelectedDicArray, sequence, mode, d.gSelectedDicArray);
        _deleteDicOf(d.gDeltaFindDicArrayF, sequence, mode, d.gFindDicArrayF);
        _deleteDicOf(d.gDeltaFindDicArrayR, sequence, mode, d.gFindDicArrayR);
    }
    m_gSearchArray.clear();
}

// Name records and backward ranges are skipped, and an empty span (to below from) finds nothing.
// The result shares the records, so they can be moved before placeLostEnds writes to them.
MyViewRecords::LostEndsOfRow MyViewRecords::lostEnds(const SequencePtr& row, qint64 from, qint64 to, bool selections,
                                                     bool boxesAndHits) const {
    LostEndsOfRow lost;
    const auto collect = [&](std::vector<LostEnds>& out, const auto& array) {
        for (const auto& r : array) {
            if (r->Sequence != row || r->charNo > r->charNo2 || !isRange(r)) continue;
            const bool first = r->charNo >= from && r->charNo <= to;
            const bool last = r->charNo2 >= from && r->charNo2 <= to;
            if (first || last) out.push_back({r, first, last});
        }
    };
    if (selections) collect(lost.selections, m_dic.gSelectedDicArray);
    if (boxesAndHits) {
        collect(lost.boxes, m_dic.gBoxArray);
        collect(lost.findsF, m_dic.gFindDicArrayF);
        collect(lost.findsR, m_dic.gFindDicArrayR);
    }
    return lost;
}

void MyViewRecords::placeLostEnds(const LostEndsOfRow& lost, qint64 first, qint64 last) {
    const auto place = [&](auto& array, const std::vector<LostEnds>& ends) {
        for (const auto& e : ends) {
            if (e.first) e.record->charNo = first;
            if (e.last) e.record->charNo2 = last;
            // Crossed ends mean that no column of the record is left. Deleting 4..6 passes first 4
            // and last 3: a selection 2..5 becomes 2..3, 5..9 becomes 4..6, and 4..6 is dropped.
            if (e.record->charNo > e.record->charNo2)
                removeRecord(array, e.record);
            else
                noteColumnZero(e.record);
        }
    };
    place(m_dic.gSelectedDicArray, lost.selections);
    place(m_dic.gBoxArray, lost.boxes);
    place(m_dic.gFindDicArrayF, lost.findsF);
    place(m_dic.gFindDicArrayR, lost.findsR);
}

void MyViewRecords::recordsAfterTyping(const SequencePtr& row, qint64 n) {
    // With n = 5, a selection 3..5 stays, 3..6 grows to 3..7, and 6..8 moves to 7..9.
    _moveSelectionsAndBoxsOf(row, n + 1, 1);
}

void MyViewRecords::recordsAfterReplacing(const SequencePtr& row, qint64 c1, qint64 c2, qint64 t) {
    // A selection that reached into the replaced columns covers the new text.
    const auto lost = lostEnds(row, c1, c2, true, false);
    _cleanBoxsOf(row, c1, c2);
    // Ends inside c1..c2 lie below the threshold and stay put until placeLostEnds sets them.
    // Replacing 4..6 by five characters turns a selection 5..9 into 4..11.
    _moveSelectionsAndBoxsOf(row, c2 + 1, t - (c2 - c1 + 1));
    placeLostEnds(lost, c1, c1 + t - 1);
}

// Give each row one entry: with two, only the later one would be used. The binary search in mapEnd
// relies on the edits being ascending and apart.
void MyViewRecords::recordsAfterReplacingRows(const std::vector<RowEdits>& rows) {
    std::unordered_map<const Sequence*, const RowEdits*> byRow;
    std::unordered_map<const Sequence*, std::vector<qint64>> shifts; // before edit i: what edits 0..i-1 add
    for (const RowEdits& r : rows) {
        if (r.edits.empty()) continue;
        byRow[r.row.get()] = &r;
        std::vector<qint64>& sum = shifts[r.row.get()];
        sum.assign(r.edits.size() + 1, 0);
        for (size_t i = 0; i < r.edits.size(); ++i)
            sum[i + 1] = sum[i] + r.edits[i].t - (r.edits[i].c2 - r.edits[i].c1 + 1);
    }
    if (byRow.empty()) return;
    // An end inside an edit is lost (nullopt); any other moves by what the edits left of it add.
    const auto mapEnd = [&](const RowEdits& r, const std::vector<qint64>& sum, qint64 e) -> std::optional<qint64> {
        const auto it =
            std::upper_bound(r.edits.begin(), r.edits.end(), e, [](qint64 v, const ColumnEdit& x) { return v < x.c1; });
        const size_t i = size_t(it - r.edits.begin()); // edits before i start at or before e
        // Only the nearest edit to the left needs checking, since earlier ones end before it. With
        // 4..6 replaced by one character and three inserted before 10, end 5 is lost, 10 becomes
        // 11 and 12 becomes 13.
        if (i > 0 && e <= r.edits[i - 1].c2) return std::nullopt;
        return e + sum[i];
    };
    // Boxes and hits with an end in a replaced range go; the rest move.
    const auto carry = [&](auto& array) {
        std::erase_if(array, [&](const auto& rec) {
            const auto found = byRow.find(rec->Sequence.get());
            if (found == byRow.end()) return false;
            const RowEdits& r = *found->second;
            const std::vector<qint64>& sum = shifts[rec->Sequence.get()];
            const auto a = mapEnd(r, sum, rec->charNo), b = mapEnd(r, sum, rec->charNo2);
            if (!a || !b) return true;
            rec->charNo = *a;
            rec->charNo2 = *b;
            return false;
        });
    };
    carry(m_dic.gBoxArray);
    carry(m_dic.gFindDicArrayF);
    carry(m_dic.gFindDicArrayR);
    // Selections are few: each takes the edits of its row one by one, from the last.
    std::vector<SelectionDicPtr> emptied;
    for (const SelectionDicPtr& sel : m_dic.gSelectedDicArray) {
        const auto found = byRow.find(sel->Sequence.get());
        if (found == byRow.end() || !isRange(sel)) continue;
        const std::vector<ColumnEdit>& edits = found->second->edits;
        // Starting from the last edit keeps the columns of the remaining edits valid, because a
        // shift moves only what lies to the right.
        for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
            const bool ordered = sel->charNo <= sel->charNo2;
            const bool first = ordered && sel->charNo >= e->c1 && sel->charNo <= e->c2;
            const bool last = ordered && sel->charNo2 >= e->c1 && sel->charNo2 <= e->c2;
            shift(sel, e->c2 + 1, e->t - (e->c2 - e->c1 + 1));
            if (first) sel->charNo = e->c1;
            if (last) sel->charNo2 = e->c1 + e->t - 1;
            if ((first || last) && sel->charNo > sel->charNo2) {
                // Removal waits until after the loop, since erasing here would disturb the
                // iteration over gSelectedDicArray.
                emptied.push_back(sel);
                break;
            }
            if (first || last) noteColumnZero(sel);
        }
    }
    for (const SelectionDicPtr& sel : emptied)
        removeRecord(m_dic.gSelectedDicArray, sel);
}

void MyViewRecords::recordsAfterDeleting(const SequencePtr& row, qint64 c1, qint64 c2) {
    const auto lost = lostEnds(row, c1, c2, true, false);
    _cleanBoxsOf(row, c1, c2);
    // The threshold c1 also moves ends inside the deleted columns. For forward selections
    // placeLostEnds overwrites those, and boxes and hits with such ends are already gone.
    _moveSelectionsAndBoxsOf(row, c1, -(c2 - c1 + 1));
    placeLostEnds(lost, c1, c1 - 1);
}

void MyViewRecords::recordsAfterDeletingLeftMovingRight(const SequencePtr& row, qint64 c1, qint64 c2) {
    const qint64 k = c2 - c1 + 1;
    const auto lost = lostEnds(row, c1, c2, true, false);
    _cleanBoxsOf(row, c1, c2);
    // All ends first go right by k, then those that began at c1 or later come back. Deleting 4..6,
    // end 2 goes to 5 and stays, while end 8 goes to 11 and returns to 8.
    _moveSelectionsAndBoxsOf(row, 0, k);
    _moveSelectionsAndBoxsOf(row, c2 + 1, -k);
    placeLostEnds(lost, c2 + 1, c2);
}

void MyViewRecords::recordsAfterGapColumn(const SequencePtr& row, qint64 n) {
    recordsAfterTyping(row, n);
}

void MyViewRecords::recordsAfterSlide(const SequencePtr& row, qint64 c1, qint64 c2, qint64 d) {
    if (d == 0) return;
    // The gaps the segment moved over are gone; ends on them go to the nearest kept column.
    const auto lost = d > 0 ? lostEnds(row, c2 + 1, c2 + d, true, true) : lostEnds(row, c1 + d, c1 - 1, true, true);
    // The first shift moves the segment and everything right of it, the second returns what lies
    // beyond the segment's new end. Sliding 4..6 by 2 gives 6..8, while column 9 goes to 11 and
    // back to 9. Ends on the gaps 7..8 become first 9 or last 8.
    _moveSelectionsAndBoxsOf(row, c1, d);
    _moveSelectionsAndBoxsOf(row, c2 + d + 1, -d);
    if (d > 0)
        placeLostEnds(lost, c2 + d + 1, c2 + d);
    else
        placeLostEnds(lost, c1 + d, c1 + d - 1);
}

void MyViewRecords::recordsAfterRowMove(const SequencePtr& row, qint64 d) {
    _moveSelectionsAndBoxsOf(row, 0, d);
}

void MyViewRecords::recordsAfterPress(const SequencePtr& row, qint64 from, qint64 to) {
    if (from == to) return;
    // The gaps the residue moved over are gone; ends on them go to the nearest kept column.
    const auto lost = to < from ? lostEnds(row, to, from - 1, false, true) : lostEnds(row, from + 1, to, false, true);
    // The same pair of shifts as in a slide, for a segment of one column. Pressing from 7 to 4
    // takes end 7 to 4, while end 8 goes to 5 and back to 8. A box starting on gaps 4..6 then
    // starts at 4, and one ending there ends at 3.
    _moveFoundsAndBoxsOf(row, from, to - from);
    _moveFoundsAndBoxsOf(row, to + 1, from - to);
    if (to < from)
        placeLostEnds(lost, to, to - 1);
    else
        placeLostEnds(lost, to + 1, to);
}

void MyViewRecords::recordsAfterAlignmentShift(qint64 d) {
    _addSelectedPositions(d);
}
