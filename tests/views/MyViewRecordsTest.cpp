/*
 * Drives MyViewRecords with fixed columns and compares the columns, order and identity of the
 * records that come out. The rows' characters are not edited: a test fills the arrays of a
 * FactorDic, calls a method, and looks at the arrays again. Doc ties the dictionary, the search
 * positions and the object under test together, and TwoRows fills it with look-alike rows, so that
 * a match by name would show. Tables of cases cover the column arithmetic. In the tests on parking
 * the order of calls matters, since each call works on what the one before left in the arrays.
 */
#include "views/MyViewRecords.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using alxtest::record;

namespace {

// With the default front space of 0, which the tests here use, column n is the n-th residue,
// counted from 1.
SequencePtr makeRow(const char* name, const QByteArray& residues, SeqInt front = 0) {
    auto s = std::make_shared<Sequence>();
    s->gSequenceName() = QString::fromLatin1(name);
    s->gSequence() = residues;
    s->setgFrontSpace(front);
    return s;
}

struct Doc {
    FactorDic dic;
    std::vector<qint64> search;
    // Works on the two members above, so what it changes is seen in dic and search at once.
    MyViewRecords records{dic, search};
};

using Range = std::pair<qint64, qint64>;
Range range(const SelectionDicPtr& r) {
    return {r->charNo, r->charNo2};
}

// Keeps the array's order but loses the row and the object, so tests that care about those compare
// Sequence or the pointers as well.
template <typename Array> std::vector<Range> ranges(const Array& a) {
    std::vector<Range> out;
    for (const auto& r : a)
        out.push_back(range(r));
    return out;
}

TEST(MyViewRecords, AddValueMovesEachEndAtOrAfterTheColumn) {
    // An end moves if its column is at or past after, and each end is tested on its own: with
    // after 6 and value 2, 3..6 keeps its 3 and takes 6 to 8.
    struct Case {
        qint64 c1, c2, after, value, e1, e2;
    } cases[] = {
        {0, 0, 0, 5, 0, 0},    // a name record stays, even with after 0
        {3, 6, 7, 2, 3, 6},    // both ends before after
        {3, 6, 6, 2, 3, 8},    // only the end moves: the range grows
        {7, 9, 7, 2, 9, 11},   // starting at after: moves whole
        {7, 9, 7, -3, 4, 6},   // negative values
        {2, 4, 8, -100, 2, 4}, // no effect before after, however large
        {1, 1, 1, -1, 0, 0},   // no clamping: column 0 is reachable
        {9, 4, 5, 1, 10, 4},   // a backward record: each end on its own
        {-3, 2, -5, 3, 0, 5},  // negative columns of a row left of column 1
    };
    Doc d;
    for (const auto& c : cases) {
        SelectionDic r;
        r.charNo = c.c1;
        r.charNo2 = c.c2;
        // The value comes first and the column last, unlike in _moveSelectionsAndBoxsOf, which
        // takes the column before the value.
        SelectionDic& back = d.records._addValue(c.value, r, c.after);
        EXPECT_EQ(&back, &r);
        EXPECT_EQ(Range(r.charNo, r.charNo2), Range(c.e1, c.e2)) << c.c1 << ".." << c.c2 << " after " << c.after;
    }
}

// Two rows with equal names, records of every kind, and parked records of the row.
struct TwoRows : Doc {
    // Same name and same residues: just the pointer tells a from b.
    SequencePtr a = makeRow("same", "ACGTACGTACGTACGT"), b = makeRow("same", "ACGTACGTACGTACGT");
    TwoRows() {
        dic.gSequenceArray = {a, b};
        dic.gSuperSeqArray = {a, b};
        // a and b hold the same range, so a shift that ignored the row would move both. The third
        // record is a name record of a.
        dic.gSelectedDicArray = {record<SelectionDic>(a, 5, 8), record<SelectionDic>(b, 5, 8),
                                 record<SelectionDic>(a, 0, 0)};
        dic.gBoxArray = {record<BoxDic>(a, 2, 6), record<BoxDic>(b, 2, 6)};
        dic.gFindDicArrayF = {record<FindDic>(a, 6, 9)};
        dic.gFindDicArrayR = {record<FindDic>(a, 1, 3), record<FindDic>(b, 6, 9)};
        // The parked records lie on 6..7, inside the columns that the tests shift, so a shift that
        // reached them by mistake would show.
        dic.gDeltaBoxArray = {record<BoxDic>(a, 6, 7)};
        dic.gDeltaSelectedDicArray = {record<SelectionDic>(a, 6, 7)};
        dic.gDeltaFindDicArrayF = {record<FindDic>(a, 6, 7)};
        dic.gDeltaFindDicArrayR = {record<FindDic>(a, 6, 7)};
    }
    using Arrays = std::vector<std::vector<Range>>;
    // The order is selections, boxes, F hits, R hits; expected values must be written in it, and
    // parked() keeps it too.
    Arrays main() const {
        return {ranges(dic.gSelectedDicArray), ranges(dic.gBoxArray), ranges(dic.gFindDicArrayF),
                ranges(dic.gFindDicArrayR)};
    }
    Arrays parked() const {
        return {ranges(dic.gDeltaSelectedDicArray), ranges(dic.gDeltaBoxArray), ranges(dic.gDeltaFindDicArrayF),
                ranges(dic.gDeltaFindDicArrayR)};
    }
    static Arrays eachOf(Range r) { return {{r}, {r}, {r}, {r}}; }
};

TEST(MyViewRecords, RowShiftsTouchOnlyTheRowByIdentityAndNotItsParkedRecords) {
    TwoRows d;
    const auto held = d.dic.gBoxArray[0];
    // Ends at column 6 or later move by 10: 5..8 grows to 5..18, 2..6 grows to 2..16, 6..9 moves
    // whole to 16..19 and 1..3 stays. The equal ranges of b stay as they were.
    d.records._moveSelectionsAndBoxsOf(d.a, 6, 10);
    EXPECT_EQ(d.main(), (TwoRows::Arrays{{{5, 18}, {5, 8}, {0, 0}}, {{2, 16}, {2, 6}}, {{16, 19}}, {{1, 3}, {6, 9}}}));
    EXPECT_EQ(d.parked(), TwoRows::eachOf({6, 7}));
    EXPECT_EQ(d.dic.gBoxArray[0], held); // the same object, changed in place

    // Moves the box and the hit of b but not its selection: 2..6 becomes 1..5, 6..9 becomes 5..8,
    // and the selection stays on 5..8.
    d.records._moveFoundsAndBoxsOf(d.b, 1, -1);
    EXPECT_EQ(d.main(), (TwoRows::Arrays{{{5, 18}, {5, 8}, {0, 0}}, {{2, 16}, {1, 5}}, {{16, 19}}, {{1, 3}, {5, 8}}}));
    EXPECT_EQ(d.parked(), TwoRows::eachOf({6, 7}));
}

TEST(MyViewRecords, WholeAlignmentShiftMovesEveryRecordAndTheBestPositions) {
    TwoRows d;
    d.dic.gBoxArray.push_back(record<BoxDic>(d.b, 9, 4)); // backward: only its first end moves
    d.search = {3, 40};
    // There is no clamping at column 1: the hit 1..3 becomes -1..1. Parked records move here,
    // unlike in the row shifts, while the name record keeps 0..0.
    d.records._addSelectedPositions(-2);
    EXPECT_EQ(d.main(),
              (TwoRows::Arrays{{{3, 6}, {3, 6}, {0, 0}}, {{0, 4}, {0, 4}, {7, 4}}, {{4, 7}}, {{-1, 1}, {4, 7}}}));
    EXPECT_EQ(d.parked(), TwoRows::eachOf({4, 5}));
    EXPECT_EQ(d.search, (std::vector<qint64>{1, 38}));
}

TEST(MyViewRecords, CleanBoxsDropsBoxesAndHitsWithAnEndInTheColumns) {
    Doc d;
    // Equal names again: the box 5..5 of other survives below because of its row alone.
    auto row = makeRow("r", "ACGTACGTACGT"), other = makeRow("r", "ACGTACGTACGT");
    d.dic.gBoxArray = {record<BoxDic>(row, 3, 6), record<BoxDic>(row, 7, 9), record<BoxDic>(row, 2, 10),
                       record<BoxDic>(other, 5, 5)};
    d.dic.gFindDicArrayF = {record<FindDic>(row, 5, 5), record<FindDic>(row, 8, 11)};
    d.dic.gFindDicArrayR = {record<FindDic>(row, 1, 4), record<FindDic>(row, 0, 0)};
    d.dic.gSelectedDicArray = {record<SelectionDic>(row, 5, 6)};
    // An end inside 5..7 decides: 3..6 and 7..9 go, while 2..10 has both ends outside and stays
    // although it spans the columns. The selection 5..6 stays too, as this call leaves selections
    // alone.
    d.records._cleanBoxsOf(row, 5, 7);
    EXPECT_EQ(ranges(d.dic.gBoxArray), (std::vector<Range>{{2, 10}, {5, 5}}));
    EXPECT_EQ(ranges(d.dic.gFindDicArrayF), (std::vector<Range>{{8, 11}}));
    EXPECT_EQ(ranges(d.dic.gFindDicArrayR), (std::vector<Range>{{1, 4}, {0, 0}}));
    EXPECT_EQ(ranges(d.dic.gSelectedDicArray), (std::vector<Range>{{5, 6}}));

    // The hit 1..4 goes this time, because its start lies in 0..3.
    d.records._cleanBoxsOf(row, 0, 3); // a name record is never removed
    EXPECT_EQ(ranges(d.dic.gFindDicArrayR), (std::vector<Range>{{0, 0}}));
}

TEST(MyViewRecords, MergingSelectionsOfOneRow) {
    // Ranges merge when they share a column: 3..5 and 5..8 become 3..8, while 3..5 and 6..8 are
    // mere neighbours and stay. In the case of three, 2..4 and 9..12 have nothing in common until
    // 4..9 has been joined to one of them.
    struct Case {
        const char* what;
        std::vector<Range> before, after;
        // Puts the second range on another row of the same name, where even overlapping ranges
        // must stay apart.
        bool otherRow = false;
    } cases[] = {
        {"touching ranges stay apart", {{3, 5}, {6, 8}}, {{3, 5}, {6, 8}}},
        {"overlapping the end", {{3, 5}, {5, 8}}, {{3, 8}}},
        {"overlapping the start", {{5, 8}, {3, 5}}, {{3, 8}}},
        {"inside", {{3, 9}, {4, 5}}, {{3, 9}}},
        {"enclosing", {{4, 5}, {3, 9}}, {{3, 9}}},
        {"equal", {{4, 5}, {4, 5}}, {{4, 5}}},
        {"two name records", {{0, 0}, {0, 0}}, {{0, 0}}},
        {"a name and a range", {{0, 0}, {1, 4}}, {{0, 0}, {1, 4}}},
        {"a range and a name", {{1, 4}, {0, 0}}, {{1, 4}, {0, 0}}},
        {"three into one", {{2, 4}, {9, 12}, {4, 9}}, {{2, 12}}},
        {"other rows are apart", {{3, 5}, {4, 8}}, {{3, 5}, {4, 8}}, true},
        {"one record", {{3, 5}}, {{3, 5}}},
    };
    for (const auto& c : cases) {
        Doc d;
        auto row = makeRow("r", "ACGTACGTACGTACGT"), other = makeRow("r", "ACGTACGTACGTACGT");
        for (size_t i = 0; i < c.before.size(); ++i)
            d.dic.gSelectedDicArray.push_back(
                record<SelectionDic>(c.otherRow && i == 1 ? other : row, c.before[i].first, c.before[i].second));
        // Taken before the call, to show that the merged range is written into the first record
        // and not into a new one.
        const auto first = d.dic.gSelectedDicArray.front();
        d.records.cleanSelectedDicArray();
        EXPECT_EQ(ranges(d.dic.gSelectedDicArray), c.after) << c.what;
        EXPECT_EQ(d.dic.gSelectedDicArray.front(), first) << c.what; // the earlier record survives in place
    }
}

TEST(MyViewRecords, SeqNameIsSelecedLooksAtShownRowsOnly) {
    Doc d;
    auto shown = makeRow("s", "AC"), hidden = makeRow("h", "AC");
    d.dic.gSequenceArray = {shown};
    // A row counts as hidden when it is in gSuperSeqArray but not in gSequenceArray.
    d.dic.gSuperSeqArray = {shown, hidden};
    EXPECT_FALSE(d.records.seqNameIsSeleced());
    hidden->setNameSelected(true);
    EXPECT_FALSE(d.records.seqNameIsSeleced());
    shown->setNameSelected(true);
    EXPECT_TRUE(d.records.seqNameIsSeleced());
}

TEST(MyViewRecords, HidingAndShowingParkAndRestoreTheRowsRecords) {
    TwoRows d;
    // Emptied so that whatever the parked arrays hold later comes from the calls below.
    d.dic.gDeltaBoxArray.clear();
    d.dic.gDeltaSelectedDicArray.clear();
    d.dic.gDeltaFindDicArrayF.clear();
    d.dic.gDeltaFindDicArrayR.clear();
    d.dic.gBoxArray.push_back(record<BoxDic>(d.a, 10, 12));
    // Position 0 is the box of a, 1 that of b, and 2 the second box of a, added just above.
    const auto boxA = d.dic.gBoxArray[0], boxA2 = d.dic.gBoxArray[2], boxB = d.dic.gBoxArray[1];
    d.search = {4};

    // Mode 1 moves the records of a from the main arrays to the parked ones. The same objects
    // move, as the pointer comparisons show.
    d.records.deleteDicsOf(d.a, 1);
    EXPECT_EQ(d.dic.gBoxArray, (BoxDicArray{boxB}));
    EXPECT_EQ(d.dic.gDeltaBoxArray, (BoxDicArray{boxA2, boxA})); // the former last one first
    EXPECT_EQ(ranges(d.dic.gSelectedDicArray), (std::vector<Range>{{5, 8}}));
    // Reversed as well: in the main array the name record came after 5..8.
    EXPECT_EQ(ranges(d.dic.gDeltaSelectedDicArray), (std::vector<Range>{{0, 0}, {5, 8}}));
    EXPECT_TRUE(d.dic.gFindDicArrayF.empty());
    EXPECT_EQ(ranges(d.dic.gDeltaFindDicArrayF), (std::vector<Range>{{6, 9}}));
    EXPECT_EQ(ranges(d.dic.gFindDicArrayR), (std::vector<Range>{{6, 9}}));
    EXPECT_EQ(ranges(d.dic.gDeltaFindDicArrayR), (std::vector<Range>{{1, 3}}));
    EXPECT_TRUE(d.search.empty());

    // Edits of the shown rows leave parked records alone.
    d.records._moveSelectionsAndBoxsOf(d.a, 0, 5);
    EXPECT_EQ(ranges(d.dic.gDeltaBoxArray), (std::vector<Range>{{10, 12}, {2, 6}}));

    // Filled again, because the first call emptied it and this one has to do the same.
    d.search = {4};
    d.records.deleteDicsOf(d.a, 2);
    // Restoring turns the order round a second time, so boxA comes before boxA2 again, though both
    // now follow the box of b.
    EXPECT_EQ(d.dic.gBoxArray, (BoxDicArray{boxB, boxA, boxA2})); // at the ends of the main arrays
    EXPECT_TRUE(d.dic.gDeltaBoxArray.empty());
    EXPECT_EQ(ranges(d.dic.gSelectedDicArray), (std::vector<Range>{{5, 8}, {5, 8}, {0, 0}}));
    // The first two ranges both read 5..8; the row shows that the one of b comes first.
    EXPECT_EQ(d.dic.gSelectedDicArray[0]->Sequence, d.b);
    EXPECT_TRUE(d.dic.gDeltaSelectedDicArray.empty());
    EXPECT_EQ(ranges(d.dic.gFindDicArrayR), (std::vector<Range>{{6, 9}, {1, 3}}));
    EXPECT_TRUE(d.search.empty());
}

TEST(MyViewRecords, DroppingRecordsOfAHiddenRowTakesARestoreFirst) {
    TwoRows d;
    d.records.deleteDicsOf(d.a, 0); // mode 0 leaves parked records alone
    // The box and the selection that remain belong to b.
    EXPECT_EQ(d.dic.gBoxArray.size(), 1u);
    EXPECT_EQ(d.dic.gSelectedDicArray.size(), 1u);
    EXPECT_EQ(d.dic.gBoxArray[0]->Sequence, d.b);
    EXPECT_EQ(d.dic.gDeltaBoxArray.size(), 1u);

    // Mode 2 puts the 6..7 records back into the main arrays, where mode 0 then finds them; as the
    // first call showed, mode 0 alone would leave them parked.
    d.records.deleteDicsOf(d.a, 2);
    d.records.deleteDicsOf(d.a, 0);
    for (const auto& arrays : d.main())
        for (const auto& r : arrays)
            EXPECT_NE(r, Range(6, 7));
    // Four empty lists, one for each parked array.
    EXPECT_EQ(d.parked(), TwoRows::Arrays(4));
    EXPECT_EQ(d.dic.gFindDicArrayR.size(), 1u);
}

enum class Edit { Typing, GapColumn, Replacing, Deleting, DeletingLeftMoves, Slide, RowMove, Press };

// The numbers mean what the chosen edit takes: a column for Typing and GapColumn; columns a..b for
// the deletions; a..b with a new length c for Replacing or a distance c for Slide; a distance for
// RowMove; the old and the new column of a residue for Press. Numbers an edit does not use are 0
// in the table.
void apply(MyViewRecords& r, const SequencePtr& row, Edit edit, qint64 a, qint64 b, qint64 c) {
    switch (edit) {
    case Edit::Typing:
        return r.recordsAfterTyping(row, a);
    case Edit::GapColumn:
        return r.recordsAfterGapColumn(row, a);
    case Edit::Replacing:
        return r.recordsAfterReplacing(row, a, b, c);
    case Edit::Deleting:
        return r.recordsAfterDeleting(row, a, b);
    case Edit::DeletingLeftMoves:
        return r.recordsAfterDeletingLeftMovingRight(row, a, b);
    case Edit::Slide:
        return r.recordsAfterSlide(row, a, b, c);
    case Edit::RowMove:
        return r.recordsAfterRowMove(row, a);
    case Edit::Press:
        return r.recordsAfterPress(row, a, b);
    }
}

// The edits, each on one row of 20 residues (front space 0) with one box, one selection and one
// hit of the given columns; the expected columns, or none when the record is dropped.
TEST(MyViewRecords, EditsKeepRecordsOnTheirResidues) {
    const auto none = std::nullopt;
    // Expected columns are those of the characters that remain. Deleting 5..7 takes 5 and 6 from
    // 3..6, which leaves 3..4. With the left part moving right, 2..4 become 5..7 and 8..10 stay,
    // so 2..10 becomes 5..10. Sliding 5..6 right by 2 uses up the gaps 7..8 and opens new ones at
    // 5..6: a record on 6..7 loses its 7 and follows 6 to 8.
    struct Case {
        const char* what;
        Edit edit;
        qint64 a, b, c;
        // The box, the hit and the selection all start on this range.
        Range before;
        // Boxes and selections differ in two ways. A box with an end on a deleted or replaced
        // character is dropped, while a selection keeps its rest. A press carries boxes along with
        // the residue and takes out the gaps it passed, so 14 pressed to 12 turns 10..14 into
        // 10..12, while the selection stays on 10..14.
        std::optional<Range> box, selection;
    } cases[] = {
        {"typed after 4: ending at 4 stays", Edit::Typing, 4, 0, 0, {2, 4}, Range(2, 4), Range(2, 4)},
        {"typed after 4: starting at 5 moves whole", Edit::Typing, 4, 0, 0, {5, 7}, Range(6, 8), Range(6, 8)},
        {"typed after 4: around it grows", Edit::Typing, 4, 0, 0, {4, 5}, Range(4, 6), Range(4, 6)},
        {"typed before the first residue", Edit::Typing, 0, 0, 0, {1, 3}, Range(2, 4), Range(2, 4)},
        {"gap column after 4", Edit::GapColumn, 4, 0, 0, {3, 9}, Range(3, 10), Range(3, 10)},
        {"deleted 5..7: 3..6 goes", Edit::Deleting, 5, 7, 0, {3, 6}, none, Range(3, 4)},
        {"deleted 5..7: 7..9 goes", Edit::Deleting, 5, 7, 0, {7, 9}, none, Range(5, 6)},
        {"deleted 5..7: 2..10 becomes 2..7", Edit::Deleting, 5, 7, 0, {2, 10}, Range(2, 7), Range(2, 7)},
        {"deleted 5..7: 8..9 closes up", Edit::Deleting, 5, 7, 0, {8, 9}, Range(5, 6), Range(5, 6)},
        {"deleted 5..7: a selection inside goes", Edit::Deleting, 5, 7, 0, {5, 6}, none, none},
        {"deleted 5..7: a selection reaching in keeps its rest", Edit::Deleting, 5, 7, 0, {4, 6}, none, Range(4, 4)},
        {"deleted 5..7, left moving: 2..10", Edit::DeletingLeftMoves, 5, 7, 0, {2, 10}, Range(5, 10), Range(5, 10)},
        {"deleted 5..7, left moving: 1..3", Edit::DeletingLeftMoves, 5, 7, 0, {1, 3}, Range(4, 6), Range(4, 6)},
        {"deleted 5..7, left moving: 8..9", Edit::DeletingLeftMoves, 5, 7, 0, {8, 9}, Range(8, 9), Range(8, 9)},
        {"deleted 5..7, left moving: reaching in", Edit::DeletingLeftMoves, 5, 7, 0, {4, 5}, none, Range(7, 7)},
        {"replaced 5..7 by 1: 8..9 moves left", Edit::Replacing, 5, 7, 1, {8, 9}, Range(6, 7), Range(6, 7)},
        {"replaced 5..7 by 5: 2..10 grows", Edit::Replacing, 5, 7, 5, {2, 10}, Range(2, 12), Range(2, 12)},
        {"replaced 5..7 by 5: the replaced selection", Edit::Replacing, 5, 7, 5, {5, 7}, none, Range(5, 9)},
        {"replaced 5..7 by 1: a selection from 7 on", Edit::Replacing, 5, 7, 1, {7, 8}, none, Range(5, 6)},
        {"inserted 3 before 5", Edit::Replacing, 5, 4, 3, {4, 5}, Range(4, 8), Range(4, 8)},
        {"5..6 slid right by 2: inside", Edit::Slide, 5, 6, 2, {5, 6}, Range(7, 8), Range(7, 8)},
        {"5..6 slid right by 2: left of it", Edit::Slide, 5, 6, 2, {1, 4}, Range(1, 4), Range(1, 4)},
        {"5..6 slid right by 2: right of it", Edit::Slide, 5, 6, 2, {9, 12}, Range(9, 12), Range(9, 12)},
        {"5..6 slid right by 2: around it", Edit::Slide, 5, 6, 2, {3, 10}, Range(3, 10), Range(3, 10)},
        {"5..6 slid right by 2: its end and a gap it took", Edit::Slide, 5, 6, 2, {6, 7}, Range(8, 8), Range(8, 8)},
        {"5..6 slid right by 2: only gaps it took", Edit::Slide, 5, 6, 2, {7, 8}, none, none},
        {"10 slid left by 3: a gap it took and itself", Edit::Slide, 10, 10, -3, {9, 10}, Range(7, 7), Range(7, 7)},
        {"10 slid left by 3: ending on a gap it took", Edit::Slide, 10, 10, -3, {5, 8}, Range(5, 6), Range(5, 6)},
        {"10 slid left by 3: right of it", Edit::Slide, 10, 10, -3, {11, 12}, Range(11, 12), Range(11, 12)},
        {"row moved right by 3", Edit::RowMove, 3, 0, 0, {1, 4}, Range(4, 7), Range(4, 7)},
        {"press 14 to 12: a record on it", Edit::Press, 14, 12, 0, {10, 14}, Range(10, 12), Range(10, 14)},
        {"press 14 to 12: ending on a gap", Edit::Press, 14, 12, 0, {10, 13}, Range(10, 11), Range(10, 13)},
        {"press 14 to 11: from a gap to it", Edit::Press, 14, 11, 0, {13, 14}, Range(11, 11), Range(13, 14)},
        {"press 11 to 14: from it to a gap", Edit::Press, 11, 14, 0, {11, 12}, Range(14, 14), Range(11, 12)},
        {"press 11 to 14: from a gap on", Edit::Press, 11, 14, 0, {12, 16}, Range(15, 16), Range(12, 16)},
    };
    for (const auto& c : cases) {
        Doc d;
        // The row has no gaps, though the slide and press cases speak of them: the expected
        // columns follow from the arguments alone.
        auto row = makeRow("r", "ACGTACGTACGTACGTACGT");
        d.dic.gSequenceArray = {row};
        d.dic.gBoxArray = {record<BoxDic>(row, c.before.first, c.before.second)};
        d.dic.gFindDicArrayR = {record<FindDic>(row, c.before.first, c.before.second)};
        // A name record goes along in each case and must come out as 0..0, still last, whatever
        // the edit did to the range before it.
        d.dic.gSelectedDicArray = {record<SelectionDic>(row, c.before.first, c.before.second),
                                   record<SelectionDic>(row, 0, 0)};
        apply(d.records, row, c.edit, c.a, c.b, c.c);
        EXPECT_EQ(ranges(d.dic.gBoxArray), c.box ? std::vector<Range>{*c.box} : std::vector<Range>{}) << c.what;
        // The hit must end up just like the box, so the table has no expected range of its own for
        // hits.
        EXPECT_EQ(ranges(d.dic.gFindDicArrayR), ranges(d.dic.gBoxArray)) << c.what;
        std::vector<Range> selections;
        if (c.selection) selections.push_back(*c.selection);
        selections.push_back({0, 0});
        EXPECT_EQ(ranges(d.dic.gSelectedDicArray), selections) << c.what;
    }
}

// A one-column record moved onto column 0 (the row left of column 1 until the next layout) is no
// selected name: the whole-alignment shift of the layout takes it back.
TEST(MyViewRecords, ARecordOnColumnZeroIsNoName) {
    Doc d;
    auto row = makeRow("r", "ACGT");
    d.dic.gSequenceArray = {row};
    d.dic.gBoxArray = {record<BoxDic>(row, 1, 1)};
    d.dic.gSelectedDicArray = {record<SelectionDic>(row, 2, 2), record<SelectionDic>(row, 0, 0)};
    // The slide takes the box to 0..0 and the selection to 1..1; the row move then takes them to
    // -1..-1 and 0..0.
    d.records.recordsAfterSlide(row, 1, 2, -1);
    d.records.recordsAfterRowMove(row, -1);
    EXPECT_EQ(ranges(d.dic.gBoxArray), (std::vector<Range>{{-1, -1}}));
    // The moved selection and the real name record now show the same columns, so the columns alone
    // cannot tell which is a name. The next shift must move the first and leave the second.
    EXPECT_EQ(ranges(d.dic.gSelectedDicArray), (std::vector<Range>{{0, 0}, {0, 0}}));
    d.records.recordsAfterAlignmentShift(2);
    EXPECT_EQ(ranges(d.dic.gBoxArray), (std::vector<Range>{{1, 1}}));
    EXPECT_EQ(ranges(d.dic.gSelectedDicArray), (std::vector<Range>{{2, 2}, {0, 0}}));
    d.records.recordsAfterAlignmentShift(5); // and it is an ordinary record again
    EXPECT_EQ(ranges(d.dic.gSelectedDicArray), (std::vector<Range>{{7, 7}, {0, 0}}));
}

} // namespace
