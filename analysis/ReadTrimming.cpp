/*
 * Finds the end stretches of rows that are too dense in ambiguity codes, and cuts them off. `trim`
 * slides a window along each row and then along its reverse complement, and marks whatever
 * precedes the first accepted window as a selection. `deleteTrimRanges` takes those selections,
 * merges them per row, removes the residues and moves the remaining records to fit. The two steps
 * are linked through gSelectedDicArray.
 */
#include "analysis/ReadTrimming.h"

#include "analysis/NucleotideCode.h"

namespace ReadTrimming {

namespace {
enum class Kind { Clean, Ambiguous, Blank };

// After masking, 0 is a blank, a single bit (1, 2, 4 or 8) is a clean base, and another value such
// as 3 is ambiguous.
Kind kindOf(char c) {
    const unsigned code = NucleotideCode::DNAtoNum(c) & NucleotideCode::kBaseBits;
    if (code == 0) return Kind::Blank;
    return (code == 1 || code == 2 || code == 4 || code == 8) ? Kind::Clean : Kind::Ambiguous;
}

enum class Window { Fails, Passes };

// The window from *start: blanks lengthen it and, at its beginning, move its start on (*moved).
Window evaluate(const char* s, qint64 L, qint64* start, qint64 W, qint32 giGap, bool* moved) {
    qint64 bad = 0, extra = 0;
    *moved = false;
    for (qint64 i = *start;; ++i) {
        if (i >= *start + W + extra) return Window::Passes;
        if (i >= L) {
            // Positions past the end count as bad, so a window can overhang the row only a little.
            // With W 10 and giGap 5, six clean letters pass with four positions missing, while
            // five clean letters fail on the fifth.
            if (++bad >= giGap) return Window::Fails;
            continue;
        }
        switch (kindOf(s[i])) {
        case Kind::Clean:
            // Takes effect when giGap is 0 or less: the first clean letter then fails the window
            // although nothing bad was counted.
            if (bad >= giGap) return Window::Fails;
            break;
        case Kind::Ambiguous:
            if (i == *start) return Window::Fails; // a window never begins with an ambiguous code
            if (++bad >= giGap) return Window::Fails;
            break;
        case Kind::Blank:
            // A blank takes up none of the W positions, so the window's end moves out by one. A
            // leading blank moves the start as well, which shifts the end by two in this pass; the
            // caller evaluates again from the new start before accepting it.
            ++extra;
            if (i == *start) {
                ++*start;
                *moved = true;
            }
            break;
        }
    }
}
} // namespace

qint32 _getDeleteRange(const QByteArray& residues, qint64 W, qint32 giGap) {
    const qint64 L = residues.size();
    if (W <= 0) return L > 0 ? 0 : -1;
    const char* s = residues.constData();
    qint64 start = 0;
    for (;;) {
        if (start >= L) return -1;
        bool moved = false;
        if (evaluate(s, L, &start, W, giGap, &moved) == Window::Fails) {
            ++start; // one on from the start as the blanks moved it
            continue;
        }
        // A row of blanks alone can pass with its start pushed to the end, for instance a single
        // blank with W 1 and giGap 6. No residue would be left to keep, so it counts as having no
        // window.
        if (start >= L) return -1;
        if (!moved) return qint32(start);
    }
}

bool trim(FactorDic& dic, qint64 W, const TrimCallbacks& callbacks) {
    const qint32 giGap = giGapOf(W);
    dic.gSelectedDicArray.clear();
    const SequenceArray shown = dic.gSequenceArray;
    const qsizetype count = qsizetype(shown.size());
    bool stopped = false;
    // Without a callback the answer is false, so the first end without a passing window stops the
    // run. A row can prompt twice, once for each end.
    auto prompt = [&](const SequencePtr& row) {
        return callbacks.deleteAllTrimedSequence ? callbacks.deleteAllTrimedSequence(row) : false;
    };
    for (qsizetype k = count; k-- > 0 && !stopped;) {
        if (callbacks.setMyProgressBar) callbacks.setMyProgressBar(double(k) / double(count));
        const SequencePtr& row = shown[size_t(k)];
        row->setNameSelected(false);
        const qint64 front = row->gFrontSpace(), length = row->gSequence().size();
        const qint32 n5 = _getDeleteRange(row->gSequence(), W, giGap);
        if (n5 > 0) {
            // Selections are in 1-based columns, front space included: with a front of 3 and n5 of
            // 4 the range is 4 to 7.
            auto r = std::make_shared<SelectionDic>();
            *r = {row, front + 1, front + n5, {}};
            dic.gSelectedDicArray.push_back(r);
        } else if (n5 == -1 && !prompt(row)) {
            stopped = true;
            break;
        }
        // Scanning the reverse complement lets the same routine count from the right end. With a
        // front of 3, 20 residues and n3 of 2, the range is columns 22 to 23.
        const qint32 n3 = _getDeleteRange(NucleotideCode::setComplement(row->gSequence()), W, giGap);
        if (n3 > 0) {
            auto r = std::make_shared<SelectionDic>();
            *r = {row, front + length - n3 + 1, front + length, {}};
            dic.gSelectedDicArray.push_back(r);
        } else if (n3 == -1 && !prompt(row)) {
            stopped = true;
        }
    }
    if (callbacks.setMyProgressBar) callbacks.setMyProgressBar(0);
    if (stopped) dic.gSelectedDicArray.clear();
    return !stopped;
}

} // namespace ReadTrimming

namespace ReadTrimming {

namespace {
// Adjusts one row's records to the removal of columns c1 to c2; name records and those of other
// rows stay as they are. Without `clip` a record with an end in the removed columns is dropped,
// and one that encloses them shrinks.
template <class R>
void afterDeleting(std::vector<std::shared_ptr<R>>& array, const Sequence* row, qint64 c1, qint64 c2, bool clip) {
    const qint64 k = c2 - c1 + 1;
    std::erase_if(array, [&](const std::shared_ptr<R>& r) {
        if (r->Sequence.get() != row || r->isNameRecord()) return false;
        const qint64 a = r->charNo, b = r->charNo2;
        const bool aIn = a >= c1 && a <= c2, bIn = b >= c1 && b <= c2;
        if (!clip && (aIn || bIn)) return true;
        if (aIn && bIn) return true;
        // Deleting 4 to 7 turns a record at 2 to 10 into 2 to 6. With `clip`, 6 to 12 becomes 4 to
        // 8 and 2 to 5 becomes 2 to 3.
        r->charNo = a > c2 ? a - k : (aIn ? c1 : a);
        r->charNo2 = b > c2 ? b - k : (bIn ? c1 - 1 : b);
        return r->charNo > r->charNo2;
    });
}
} // namespace

void deleteTrimRanges(FactorDic& dic) {
    // Per row, the ranges merged and deleted from the right, so that earlier columns stay put.
    std::vector<std::pair<Sequence*, std::pair<qint64, qint64>>> ranges;
    for (const SelectionDicPtr& r : dic.gSelectedDicArray)
        if (r->Sequence && !r->isNameRecord() && r->charNo <= r->charNo2)
            ranges.push_back({r->Sequence.get(), {r->charNo, r->charNo2}});
    dic.gSelectedDicArray.clear();
    // Groups the ranges by row and then by first column, so the walk back from the end meets a
    // row's rightmost start first.
    std::sort(ranges.begin(), ranges.end());
    for (size_t x = ranges.size(); x-- > 0;) {
        Sequence* row = ranges[x].first;
        qint64 c1 = ranges[x].second.first, c2 = ranges[x].second.second;
        // Touching ranges join as well: 4 to 7 and 8 to 10 become 4 to 10.
        while (x > 0 && ranges[x - 1].first == row && ranges[x - 1].second.second >= c1 - 1) {
            --x;
            c1 = std::min(c1, ranges[x].second.first);
            c2 = std::max(c2, ranges[x].second.second);
        }
        const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
        // Limits the range to columns that hold residues; one wholly in the front space or past
        // the end comes out inverted and is skipped.
        c1 = std::max(c1, f + 1);
        c2 = std::min(c2, f + L);
        if (c1 > c2) continue;
        const qint64 k = c2 - c1 + 1;
        // In the part numbered 0 or below, the residues after the deleted ones keep their numbers.
        if (c2 - f - row->HiFnCount(c1) + row->gStartNumber() <= 0)
            row->setgStartNumber(SeqInt(row->gStartNumber() + k));
        row->deleteCharactersInRange(c1 - 1 - f, k);
        afterDeleting(dic.gBoxArray, row, c1, c2, false);
        afterDeleting(dic.gFindDicArrayF, row, c1, c2, false);
        afterDeleting(dic.gFindDicArrayR, row, c1, c2, false);
        afterDeleting(dic.gSelectedDicArray, row, c1, c2, true);
    }
}

} // namespace ReadTrimming
