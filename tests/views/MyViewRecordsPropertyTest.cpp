// Random edits of random documents: the records must stay on the very characters they covered.
#include "views/MyViewRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <unordered_map>

namespace {

// cleanFrontSpaces takes out whole multiples of this width: a least front space of 23 shrinks by
// 20 and leaves 3.
constexpr qint64 kCharPerLine = 10;

// addRecord turns a number from 0 to 3 into a Kind, so a new kind needs that range widened, a case
// of its own in withArray, whose default takes HitR, and a place in the list that check loops
// over.
enum Kind { Selection, Box, HitF, HitR };

// What a record should cover: characters by identity (every residue and gap has an id).
struct Ref {
    // Shared with the array in dic, so check reads the very columns that MyViewRecords changed in
    // place.
    SelectionDicPtr record;
    SequencePtr row;
    Kind kind;
    bool name = false;
    // Tells in which of its kind's two arrays the record belongs: the main one, or the gDelta one
    // while its row is hidden.
    bool parked = false;
    // A dropped record stays in refs, so that check can see that it has left its array.
    bool dropped = false;
    // Ids rather than columns: an id goes with its character through inserts and front space
    // changes, so the expected columns can be worked out afresh at any time.
    std::set<int> covered;
};

// Holds the document under test beside a plain model of it. An edit changes the rows and the model
// by hand, then tells MyViewRecords; check derives the columns from the model and compares them.
// Only for selections after a press is the model read back from the records.
class World {
    // f applied to the array that holds records of kind k.
    template <typename F> auto withArray(Kind k, bool parked, F f) {
        // The arrays have different types, so f must be generic and return the same type for each
        // of them, since auto deduces one type from all the returns.
        auto& d = dic;
        switch (k) {
        case Selection:
            return f(parked ? d.gDeltaSelectedDicArray : d.gSelectedDicArray);
        case Box:
            return f(parked ? d.gDeltaBoxArray : d.gBoxArray);
        case HitF:
            return f(parked ? d.gDeltaFindDicArrayF : d.gFindDicArrayF);
        default:
            return f(parked ? d.gDeltaFindDicArrayR : d.gFindDicArrayR);
        }
    }

public:
    // The choices all come from rng, so the seed in a failure message gives the same run again
    // with the same standard library.
    explicit World(unsigned seed) : rng(seed) {
        const int rows = pick(2, 4);
        for (int r = 0; r < rows; ++r) {
            auto s = std::make_shared<Sequence>();
            // About half of the rows share a name, so records must be told apart by the row
            // object.
            s->gSequenceName() = pick(0, 1) ? QStringLiteral("twin") : QStringLiteral("row%1").arg(r);
            s->setgFrontSpace(SeqInt(pick(0, 14)));
            const int len = pick(3, 24);
            for (int i = 0; i < len; ++i) {
                s->gSequence().append(chance(40) ? '-' : "ACGT"[pick(0, 3)]);
                // Pushed in the same turn as the character: an index in ids[row] is the index in
                // the sequence.
                ids[s.get()].push_back(nextId++);
            }
            dic.gSequenceArray.push_back(s);
            dic.gSuperSeqArray.push_back(s);
            for (int k = pick(0, 5); k-- > 0;)
                addRecord(s);
        }
        for (int k = pick(0, 3); k-- > 0;)
            gSearchArray.push_back(pick(1, 30));
        // Copied before the cleaning, because shiftAll moves both arrays; a later copy would just
        // repeat the tested result.
        expectedSearch = gSearchArray;
        cleanFrontSpaces();
    }

    // One random edit; returns what it did, for the failure message.
    QString step() {
        const auto& shown = dic.gSequenceArray;
        // A copy of the pointer, not a reference: case 11 erases this row from the array while row
        // is still in use.
        const SequencePtr row = shown[size_t(pick(0, int(shown.size()) - 1))];
        // Both are taken before the edit. The characters stand in columns f + 1 to f + L, so f
        // itself means the place before the first one.
        const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
        QString what;
        switch (pick(0, 11)) {
        case 0: { // one residue typed after column n
            const qint64 n = pick64(f, f + L);
            edit(row, n + 1, 0, "T", false);
            records.recordsAfterTyping(row, n);
            what = QStringLiteral("typed after %1").arg(n);
            break;
        }
        case 1: { // columns replaced by t characters (or t inserted when c2 = c1 - 1)
            // c2 - c1 + 1 columns are replaced: 5..7 gives 3, and c1 = 5 with c2 = 4 gives 0.
            const qint64 c1 = pick64(f + 1, f + L), c2 = pick64(c1 - 1, std::min(f + L, c1 + 3));
            const qint64 t = pick(0, 3);
            // Keeps at least one character in the row; without it the ranges picked from f + 1 to
            // f + L would be empty.
            if (L - (c2 - c1 + 1) + t < 1) return QStringLiteral("nothing");
            edit(row, c1, c2 - c1 + 1, QByteArray(int(t), 'G'), true);
            records.recordsAfterReplacing(row, c1, c2, t);
            what = QStringLiteral("replaced %1..%2 by %3").arg(c1).arg(c2).arg(t);
            break;
        }
        case 2:
        case 3: { // columns deleted, closing up or with the left part moving right
            if (L < 2) return QStringLiteral("nothing");
            // The middle bound also leaves one character: with L = 3 and c1 = f + 1 it stops c2 at
            // f + 2.
            const qint64 c1 = pick64(f + 1, f + L), c2 = std::min({pick64(c1, c1 + 3), c1 + L - 2, f + L});
            const bool leftMoves = chance(50);
            edit(row, c1, c2 - c1 + 1, QByteArray(), true);
            if (leftMoves) {
                // The front space takes up the deleted width, so what is right of the cut keeps
                // its column: with f = 0 and 5..7 deleted, the character of column 8 is now the
                // fifth and stands at 3 + 5 = 8.
                row->setgFrontSpace(SeqInt(f + (c2 - c1 + 1)));
                records.recordsAfterDeletingLeftMovingRight(row, c1, c2);
            } else {
                records.recordsAfterDeleting(row, c1, c2);
            }
            what = QStringLiteral("deleted %1..%2%3").arg(c1).arg(c2).arg(leftMoves ? " left part moving" : "");
            break;
        }
        case 4: { // a gap column inserted after column n, maybe right-locked
            const qint64 n = pick64(0, maxEnd());
            const bool locked = chance(30);
            for (const auto& r : shown) {
                const qint64 rf = r->gFrontSpace(), rL = r->gSequence().size();
                // The gap goes into rows with a character at column n, even if it is their last.
                // With n = 4 and a row on 3..9, columns 5..9 become 6..10; right-locked, the row
                // then steps back, so 5..9 keep their columns and 3..4 become 2..3.
                if (rf < n && n <= rf + rL) {
                    edit(r, n + 1, 0, "-", false);
                    records.recordsAfterGapColumn(r, n);
                    if (locked) moveRow(r, -1);
                } else if (n > rf + rL) {
                    if (locked) moveRow(r, -1);
                } else if (!locked) {
                    // A row that begins after column n has no place for the gap and moves as a
                    // whole; right-locked, it stays.
                    moveRow(r, 1);
                }
            }
            what = QStringLiteral("gap column after %1%2").arg(n).arg(locked ? " right-locked" : "");
            break;
        }
        case 5:
        case 6: { // a segment slid
            auto [c1, c2, segment] = pickSegment(row);
            const qint64 n = pick(1, 4) * (chance(50) ? -1 : 1);
            // Built first, because slide writes the columns it reached back into c1 and c2.
            what = QStringLiteral("slid %1..%2 by %3").arg(c1).arg(c2).arg(n);
            slide(row, c1, c2, n);
            break;
        }
        case 7: { // the whole row moved
            const qint64 d = pick(1, 3) * (chance(50) ? -1 : 1);
            moveRow(row, d);
            what = QStringLiteral("row moved by %1").arg(d);
            break;
        }
        case 8:
        case 9: { // a segment pressed
            auto [c1, c2, segment] = pickSegment(row);
            // A press adjusts just the segment's own selection when the row's first or last column
            // moves in; another selection across these columns could be left outside the row.
            if (overlapsOtherSelection(row, c1, c2, segment)) return QStringLiteral("nothing");
            const bool left = chance(50);
            what = QStringLiteral("pressed %1..%2 %3").arg(c1).arg(c2).arg(left ? "left" : "right");
            press(row, c1, c2, segment, left);
            break;
        }
        case 10: { // the whole alignment shifted
            const qint64 d = pick(1, 12);
            shiftAll(d);
            what = QStringLiteral("alignment shifted by %1").arg(d);
            break;
        }
        case 11: { // a row hidden or a hidden one shown
            std::vector<SequencePtr> hidden;
            for (const auto& r : dic.gSuperSeqArray)
                if (std::find(shown.begin(), shown.end(), r) == shown.end()) hidden.push_back(r);
            // The last shown row is not hidden, so the next step has a row to pick from.
            if (!hidden.empty() && (chance(50) || shown.size() == 1)) {
                const auto r = hidden[size_t(pick(0, int(hidden.size()) - 1))];
                // Mode 2 brings parked records back and mode 1, below, parks them; park makes the
                // same change in the model.
                records.deleteDicsOf(r, 2);
                dic.gSequenceArray.push_back(r);
                park(r, false);
                what = QStringLiteral("shown %1").arg(r->gSequenceName());
            } else if (shown.size() > 1) {
                records.deleteDicsOf(row, 1);
                std::erase(dic.gSequenceArray, row);
                park(row, true);
                what = QStringLiteral("hidden %1").arg(row->gSequenceName());
            }
            break;
        }
        }
        cleanFrontSpaces();
        return what;
    }

    // Every record where its characters are, or gone where it should be.
    void check() {
        // Tests the model first: if ids and residues differ in length, the columns derived below
        // mean nothing.
        for (const auto& r : dic.gSuperSeqArray)
            ASSERT_EQ(qsizetype(ids.at(r.get()).size()), r->gSequence().size());
        std::map<std::pair<Kind, bool>, size_t> live;
        for (const auto& ref : refs) {
            // Looked up by address, so a record replaced by an equal copy counts as dropped.
            const bool held = withArray(ref.kind, ref.parked, [&](const auto& a) {
                return std::any_of(a.begin(), a.end(), [&](const auto& x) { return x.get() == ref.record.get(); });
            });
            SCOPED_TRACE(::testing::Message() << "record " << ref.kind << (ref.parked ? " parked" : "") << " now "
                                              << ref.record->charNo << ".." << ref.record->charNo2);
            if (ref.dropped) {
                EXPECT_FALSE(held) << "should have been dropped";
                continue;
            }
            ++live[{ref.kind, ref.parked}];
            ASSERT_TRUE(held) << "dropped, but it still covers characters";
            if (ref.name) {
                EXPECT_TRUE(ref.record->isNameRecord());
                continue;
            }
            const auto& v = ids.at(ref.row.get());
            std::vector<qint64> at;
            for (size_t i = 0; i < v.size(); ++i)
                if (ref.covered.count(v[i])) at.push_back(qint64(i));
            ASSERT_EQ(at.size(), ref.covered.size());
            // A record stores just two ends, so it can stand for its characters only while they
            // are adjacent.
            ASSERT_EQ(at.back() - at.front() + 1, qint64(at.size())) << "the reference lost contiguity";
            const qint64 f = ref.row->gFrontSpace();
            // Index i stands at column f + 1 + i: with f = 3, indexes 2..4 give 6..8.
            EXPECT_EQ(ref.record->charNo, f + 1 + at.front());
            EXPECT_EQ(ref.record->charNo2, f + 1 + at.back());
        }
        // The sizes catch what the lookups above cannot: a record held twice, or one left in the
        // other array of its kind. The inner parentheses keep the comma in the braces from
        // splitting the macro's arguments.
        for (Kind k : {Selection, Box, HitF, HitR})
            for (bool parked : {false, true})
                EXPECT_EQ(withArray(k, parked, [](const auto& a) { return a.size(); }), (live[{k, parked}]))
                    << "array " << k << (parked ? " parked" : "");
        EXPECT_EQ(gSearchArray, expectedSearch);
    }

private:
    // Both bounds are included, and lo must not exceed hi.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    qint64 pick64(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    void addRecord(const SequencePtr& row) {
        Ref ref;
        ref.row = row;
        ref.kind = Kind(pick(0, 3));
        const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
        const qint64 c1 = pick64(f + 1, f + L), c2 = pick64(c1, std::min(f + L, c1 + 6));
        ref.name = ref.kind == Selection && chance(15);
        switch (ref.kind) {
        case Selection:
            ref.record = std::make_shared<SelectionDic>();
            break;
        case Box:
            ref.record = std::make_shared<BoxDic>();
            break;
        default:
            ref.record = std::make_shared<FindDic>();
            break;
        }
        ref.record->Sequence = row;
        if (!ref.name) {
            ref.record->charNo = c1;
            ref.record->charNo2 = c2;
            for (qint64 c = c1; c <= c2; ++c)
                ref.covered.insert(ids[row.get()][size_t(c - 1 - f)]);
        }
        withArray(ref.kind, false, [&](auto& a) {
            using Ptr = typename std::decay_t<decltype(a)>::value_type;
            // The cast down is valid because ref.kind chose both the class made above and the
            // array visited here.
            a.push_back(std::static_pointer_cast<typename Ptr::element_type>(ref.record));
        });
        refs.push_back(ref);
    }

    qint64 maxEnd() const {
        qint64 m = 0;
        for (const auto& r : dic.gSequenceArray)
            m = std::max(m, qint64(r->gFrontSpace()) + r->gSequence().size());
        return m;
    }

    char at(const SequencePtr& row, qint64 col) const { return row->residueAtColumn(col); }

    // Replaces `count` characters from column col by text, residues and reference alike. A record
    // that reached into the replaced characters takes the new ones; one around an insertion point
    // takes them too. With dropBoxEnds, boxes and hits with an end on a replaced character go.
    void edit(const SequencePtr& row, qint64 col, qint64 count, const QByteArray& text, bool dropBoxEnds) {
        auto& v = ids[row.get()];
        // Column 6 with front space 2 is index 3. An index equal to the size is allowed with count
        // 0 and appends.
        const qint64 i = col - 1 - row->gFrontSpace();
        ASSERT_TRUE(i >= 0 && i + count <= qint64(v.size()));
        const std::set<int> removed(v.begin() + i, v.begin() + i + count);
        // 0 is no character's id, so an insertion at either end of the row has a neighbour that no
        // record covers.
        const int left = i > 0 ? v[size_t(i - 1)] : 0, right = i + count < qint64(v.size()) ? v[size_t(i + count)] : 0;
        std::vector<int> fresh;
        for (int k = 0; k < text.size(); ++k)
            fresh.push_back(nextId++);
        for (auto& ref : refs) {
            // During a press selections stay on their columns, so their characters are not
            // followed here; resetSelectionsOf reads them afterwards.
            if (ref.row != row || ref.dropped || ref.name || (pressing && ref.kind == Selection)) continue;
            // Needs the old order of the row, so v is changed after this loop.
            const auto [firstId, lastId] = ends(ref);
            if (dropBoxEnds && ref.kind != Selection && (removed.count(firstId) || removed.count(lastId))) {
                ref.dropped = true;
                continue;
            }
            // An insertion counts if both neighbours are covered: a record on 4..5 takes a
            // character typed after 4, one on 2..4 does not.
            bool touched = removed.empty() && ref.covered.count(left) && ref.covered.count(right);
            // erase stands before the || so that it runs for each id, even once touched is true.
            for (int id : removed)
                touched = ref.covered.erase(id) || touched;
            if (touched) ref.covered.insert(fresh.begin(), fresh.end());
            // Nothing left and nothing put in: a selection on 5..6 goes when 5..7 is deleted.
            ref.dropped = ref.covered.empty();
        }
        ASSERT_TRUE(row->replaceCharactersInRange(i, count, text));
        v.erase(v.begin() + i, v.begin() + i + count);
        v.insert(v.begin() + i, fresh.begin(), fresh.end());
    }

    // Walks the row and not the set, which is sorted by id: a character inserted later has a
    // higher id than its older neighbours on the right. Gives {0, 0} if nothing is covered.
    std::pair<int, int> ends(const Ref& ref) const {
        const auto& v = ids.at(ref.row.get());
        int first = 0, last = 0;
        for (int id : v)
            if (ref.covered.count(id)) {
                if (!first) first = id;
                last = id;
            }
        return {first, last};
    }

    void moveRow(const SequencePtr& row, qint64 d) {
        row->setgFrontSpace(SeqInt(row->gFrontSpace() + d));
        records.recordsAfterRowMove(row, d);
    }

    void shiftAll(qint64 d) {
        // Hidden rows move too, and their parked records with them.
        for (const auto& r : dic.gSuperSeqArray)
            r->setgFrontSpace(SeqInt(r->gFrontSpace() + d));
        records.recordsAfterAlignmentShift(d);
        for (auto& s : expectedSearch)
            s += d;
    }

    // As the layout does: no row left of column 1, no whole line block of common front space.
    void cleanFrontSpaces() {
        qint64 m = INT64_MAX;
        for (const auto& r : dic.gSuperSeqArray)
            m = std::min<qint64>(m, r->gFrontSpace());
        // A least front space of -1 shifts everything right by 1, which puts the leftmost row at
        // column 1 again.
        if (m < 0)
            shiftAll(-m);
        else if (m >= kCharPerLine)
            shiftAll(-(m - m % kCharPerLine));
    }

    struct Segment {
        qint64 c1, c2;
        SelectionDicPtr record; // the selection that is the segment, if any
    };
    Segment pickSegment(const SequencePtr& row) {
        std::vector<SelectionDicPtr> own;
        for (const auto& s : dic.gSelectedDicArray)
            if (s->Sequence == row && !s->isNameRecord()) own.push_back(s);
        // Half of the time a selection of the row is taken, if it has one, so that slides and
        // presses also run on a segment with a record of its own.
        if (!own.empty() && chance(50)) {
            const auto s = own[size_t(pick(0, int(own.size()) - 1))];
            return {s->charNo, s->charNo2, s};
        }
        const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
        const qint64 c1 = pick64(f + 1, f + L);
        return {c1, pick64(c1, std::min(f + L, c1 + 4)), nullptr};
    }

    bool overlapsOtherSelection(const SequencePtr& row, qint64 c1, qint64 c2, const SelectionDicPtr& segment) const {
        // Two ranges share a column when each begins no later than the other ends. With a null
        // segment every range selected in the row counts.
        return std::any_of(dic.gSelectedDicArray.begin(), dic.gSelectedDicArray.end(), [&](const auto& s) {
            return s != segment && s->Sequence == row && !s->isNameRecord() && s->charNo <= c2 && s->charNo2 >= c1;
        });
    }

    // Slides c1..c2 by up to |n| columns through gaps, then moves the records.
    void slide(const SequencePtr& row, qint64& c1, qint64& c2, qint64 n) {
        // The start is kept because a residue in the way can stop the slide early: MyViewRecords
        // gets the old columns and the distance really covered, c1 - o1, which may be 0.
        const qint64 o1 = c1, o2 = c2;
        for (qint64 k = 0; k < std::abs(n); ++k) {
            const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
            if (n < 0) {
                // If the segment ended the row, no gap is put behind it, and the row just gets
                // shorter or moves.
                const bool endedAtLast = c2 == f + L;
                if (c1 > f + 1) {
                    if (at(row, c1 - 1) != '-') break;
                    // A gap goes from before the segment to behind it: in T-ACG, 3..4 slid left by
                    // 1 gives TACG and then TAC-G, with G still at column 5.
                    edit(row, c1 - 1, 1, QByteArray(), false);
                } else {
                    row->setgFrontSpace(SeqInt(f - 1));
                }
                --c1;
                --c2;
                if (!endedAtLast) edit(row, c2 + 1, 0, "-", false);
            } else {
                // Beyond the row's last column there is no gap to use up. At the row's start,
                // below, the front space grows in place of a leading gap.
                if (c2 < f + L) {
                    if (at(row, c2 + 1) != '-') break;
                    edit(row, c2 + 1, 1, QByteArray(), false);
                }
                if (c1 > f + 1)
                    edit(row, c1, 0, "-", false);
                else
                    row->setgFrontSpace(SeqInt(f + 1));
                ++c1;
                ++c2;
            }
        }
        records.recordsAfterSlide(row, o1, o2, c1 - o1);
    }

    // Presses c1..c2: its residues move through its inner gaps towards one side; boxes and hits
    // follow them, selections keep their columns.
    void press(const SequencePtr& row, qint64 c1, qint64 c2, const SelectionDicPtr& segment, bool left) {
        const qint64 w = c2 - c1;
        bool moved = false;
        pressing = true;
        // Starts with the residue nearest the target side, so each one finds those before it
        // already packed. The offset on that side is left out, as it has nowhere to go inside the
        // segment.
        for (qint64 k = left ? 1 : w - 1; left ? k <= w : k >= 0; k += left ? 1 : -1) {
            const char ch = at(row, c1 + k);
            if (ch == 0 || ch == '-') continue;
            qint64 j = k;
            // Each round moves the residue by one: the gap before it is taken out and put back
            // behind it. In A-C pressed left, C ends the row, so no gap is put back; the row now
            // ends at column 2 and the segment's selection is cut to 1..2.
            while (left && j > 0 && at(row, c1 + j - 1) == '-') {
                edit(row, c1 + j - 1, 1, QByteArray(), false);
                const qint64 end = row->gFrontSpace() + row->gSequence().size();
                if (c1 + j - 1 < end)
                    edit(row, c1 + j, 0, "-", false);
                else if (segment)
                    segment->charNo2 = end;
                --j;
            }
            while (!left && j < w && at(row, c1 + j + 1) == '-') {
                edit(row, c1 + j + 1, 1, QByteArray(), false);
                // In A-C pressed right, A begins the row, so the front space grows to 1 and the
                // selection begins at 2.
                if (c1 + j == row->gFrontSpace() + 1) {
                    row->setgFrontSpace(row->gFrontSpace() + 1);
                    if (segment) segment->charNo = row->gFrontSpace() + 1;
                } else {
                    edit(row, c1 + j, 0, "-", false);
                }
                ++j;
            }
            // One call per residue with its whole way, not one per column.
            if (j != k) {
                moved = true;
                records.recordsAfterPress(row, c1 + k, c1 + j);
            }
        }
        // Switched off before the slide below, whose edits must carry selections along again.
        pressing = false;
        resetSelectionsOf(row);
        // If no residue could move inside, the segment as a whole goes through the gaps next to
        // it, one column at a time.
        if (moved) return;
        qint64 s1 = c1, s2 = c2;
        const auto step = [&](qint64 n) {
            slide(row, s1, s2, n);
            if (segment) {
                segment->charNo = s1;
                segment->charNo2 = s2;
            }
        };
        if (left)
            while (s1 > row->gFrontSpace() + 1 && at(row, s1 - 1) == '-')
                step(-1);
        else
            while (s2 < row->gFrontSpace() + row->gSequence().size() && at(row, s2 + 1) == '-')
                step(1);
    }

    // Selections that a press leaves on their columns cover what now stands there.
    void resetSelectionsOf(const SequencePtr& row) {
        const auto& v = ids[row.get()];
        for (auto& ref : refs) {
            if (ref.row != row || ref.kind != Selection || ref.name || ref.dropped) continue;
            ref.covered.clear();
            // Here the model is read from the record, the other way round from check, because a
            // press leaves selections on columns and not on characters.
            for (qint64 c = ref.record->charNo; c <= ref.record->charNo2; ++c) {
                const qint64 i = c - 1 - row->gFrontSpace();
                ASSERT_TRUE(i >= 0 && i < qint64(v.size())) << "a selection left its row";
                ref.covered.insert(v[size_t(i)]);
            }
        }
    }

    void park(const SequencePtr& row, bool parked) {
        for (auto& ref : refs)
            if (ref.row == row && !ref.dropped) ref.parked = parked;
        // deleteDicsOf empties gSearchArray when it parks and when it restores.
        expectedSearch.clear();
    }

public:
    FactorDic dic;
    std::vector<qint64> gSearchArray;
    MyViewRecords records{dic, gSearchArray};

private:
    std::mt19937 rng;
    // Keyed by address: the rows stay in gSuperSeqArray as long as the World lives, so no address
    // is reused by another row.
    std::unordered_map<const Sequence*, std::vector<int>> ids;
    // Starts at 1, which leaves 0 for "no character" in edit and ends.
    int nextId = 1;
    std::vector<Ref> refs;
    std::vector<qint64> expectedSearch;
    bool pressing = false;
};

TEST(MyViewRecordsProperty, RecordsFollowTheirCharactersThroughRandomEdits) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        World world(seed);
        for (int i = 0; i < 80; ++i) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", edit " << i);
            const QString what = world.step();
            SCOPED_TRACE(what.toStdString());
            // A failed ASSERT inside edit leaves just that function, so the model may be half
            // changed and check would report nonsense.
            if (!::testing::Test::HasFailure()) world.check();
            // The first failure ends the test, since further edits would start from a wrong state.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

} // namespace
