/*
 * Drives the sheets for inserting, renaming, deleting, renumbering and selecting rows against an
 * in-memory document and checks rows, boxes, messages and undo steps. Shown rows are in
 * gSequenceArray, while gSuperSeqArray also holds the hidden ones; records of hidden rows wait in
 * the gDelta arrays. The selection sheet works in two halves: openSelection hides the rows and
 * parks their records, then applySelection or cancelSelection brings them back. Undo restores rows
 * as new objects, so a row pointer taken before an undo no longer names the document's row.
 */
#include "views/SequenceSheets.h"

#include "formats/DocumentArchive.h"
#include "views/EditingFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace alxtest;

namespace {

// Members are initialised in the order of declaration: the clipboard needs the pasteboard, and the
// sheets need the clipboard, so these lines must keep their order.
struct SheetsFixture : EditFixture {
    MemoryPasteboard pasteboard;
    MyViewClipboard clipboard{view, keys, pasteboard};
    SequenceSheets sheets{view, clipboard};
    int waveEdits = 0;

    SheetsFixture() {
        // The callback captures this, so the fixture has to stay where it was built.
        sheets.waveDataWasEdited = [this] { ++waveEdits; };
    }
    // Reads the shown rows, so a hidden row is missing from the result even though gSuperSeqArray
    // still has it.
    QString shownNames() {
        QStringList n;
        for (const auto& s : dic().gSequenceArray)
            n << s->gSequenceName();
        return n.join(QLatin1Char(','));
    }
};

} // namespace

// The filters first drop what they are told to ignore, then the remainder must consist of residues
// of the sequence type. A single character that fails refuses the whole text instead of being
// skipped. Upper and lower case stay as typed.
TEST(SequenceSheets, InsertFilters) {
    const QString text = QStringLiteral("ac gt\r\n12\tTT");
    SequenceSheets::InsertFilters all;
    EXPECT_EQ(SequenceSheets::filterInsertText(text, all), QByteArray("acgtTT"));
    SequenceSheets::InsertFilters digits = all;
    digits.bIgnoreNumber = false;
    // Digits kept by the switch are residues of other sequences only.
    EXPECT_FALSE(SequenceSheets::filterInsertText(text, digits));
    digits.bioProperty = 2;
    EXPECT_EQ(SequenceSheets::filterInsertText(text, digits), QByteArray("acgt12TT"));
    EXPECT_EQ(SequenceSheets::filterInsertText(QStringLiteral("-AC"), all), QByteArray("-AC")) << "a leading gap stays";
    SequenceSheets::InsertFilters none{false, false, false, false, false};
    EXPECT_FALSE(SequenceSheets::filterInsertText(text, none)) << "blanks and line breaks are no residues";
    EXPECT_FALSE(SequenceSheets::filterInsertText(QString::fromUtf8("AC\u00e9"), all));
}

TEST(SequenceSheets, InsertIsOneStepWithTheClipboardsBoxes) {
    SheetsFixture f;
    f.add(row("a", "ACGT"));
    f.layout();
    // A copy of this program: text and boxes; the inserted row takes the boxes.
    BoxDic box;
    box.charNo = 2;
    box.charNo2 = 3;
    f.pasteboard.setContents(QStringLiteral("GGCC"),
                             archiveBoxPaste(QStringLiteral("GGCC"), {std::make_shared<BoxDic>(box)}));
    SequenceSheets::InsertFilters filters;
    filters.bIgnoreTab = false;
    EXPECT_TRUE(f.sheets.insertSequence(QStringLiteral("new"), QStringLiteral("GG CC"), filters).isEmpty());
    ASSERT_EQ(f.dic().gSequenceArray.size(), 2u);
    const SequencePtr s = f.dic().gSequenceArray.back();
    EXPECT_EQ(s->gSequence(), QByteArray("GGCC"));
    // A new row has to be in both arrays; in gSequenceArray alone it would be missing from the
    // full set.
    EXPECT_EQ(f.dic().gSuperSeqArray.back(), s);
    EXPECT_EQ(s->gSequenceDic().direction, 1);
    EXPECT_TRUE(s->gSequenceDic().date.has_value());
    ASSERT_EQ(f.dic().gBoxArray.size(), 1u);
    EXPECT_EQ(f.dic().gBoxArray[0]->Sequence, s);
    EXPECT_FALSE(f.dic().bIgnoreTab) << "the filters are kept";
    EXPECT_EQ(f.doc->undoCount(), 1);

    // An empty result means there is no message to show, not that a row was added: with an empty
    // name the call returns no message, yet the row count and undo count below stay as they were.
    EXPECT_TRUE(f.sheets.insertSequence(QString(), QStringLiteral("AC"), filters).isEmpty());
    EXPECT_EQ(f.sheets.insertSequence(QStringLiteral("x"), QString::fromUtf8("A\u00e9"), filters),
              QStringLiteral("insertNotResidues"));
    EXPECT_EQ(f.dic().gSequenceArray.size(), 2u) << "nothing inserted";
    EXPECT_EQ(f.doc->undoCount(), 1);
    f.undoAll();
    EXPECT_EQ(f.shownNames(), QStringLiteral("a"));
    EXPECT_TRUE(f.dic().gBoxArray.empty());
}

TEST(SequenceSheets, Rename) {
    struct Case {
        const char* typed;
        const char* name;
    };
    // The results show the order of the rules. Emptiness is tested on the text as typed, so ""
    // keeps the old name but three blanks give an empty one. Trailing blanks go before line breaks
    // do, so the two blanks in front of "\n" survive.
    const Case cases[] = {
        {"clone 7  ", "clone 7"}, {"clone 7  \n", "clone 7  "}, {"", "old"}, {"   ", ""}, {"a\r\nb", "ab"}};
    for (const Case& c : cases)
        EXPECT_EQ(SequenceSheets::renamedName(QString::fromLatin1(c.typed), QStringLiteral("old")),
                  QString::fromLatin1(c.name))
            << c.typed;
    SheetsFixture f;
    const SequencePtr s = f.add(row("old", "ACGT"));
    f.layout();
    f.sheets.nameInput(s, QStringLiteral("new  "));
    EXPECT_EQ(s->gSequenceName(), QStringLiteral("new"));
    f.undoAll();
    EXPECT_EQ(f.shownNames(), QStringLiteral("old"));
}

TEST(SequenceSheets, DeletesSelectedAndHiddenRows) {
    SheetsFixture f;
    SequencePtr r[5];
    for (int i = 0; i < 5; ++i)
        r[i] = f.add(row(QByteArray("r" + QByteArray::number(i)).constData(), "ACGT"));
    // One box belongs to a row that stays shown and one is parked for a row hidden below, so the
    // two kinds of deletion can be told apart by which box disappears.
    f.dic().gBoxArray.push_back(record<BoxDic>(r[1], 1, 2));
    f.dic().gDeltaBoxArray.push_back(record<BoxDic>(r[2], 1, 2));
    f.layout();
    // The first, third and fourth rows hidden.
    for (int i : {0, 2, 3})
        std::erase(f.dic().gSequenceArray, r[i]);
    // Counts the rows that are in gSuperSeqArray but not shown: r0, r2 and r3.
    EXPECT_EQ(f.sheets.deleteInvSeq(), 3);
    EXPECT_EQ(f.shownNames(), QStringLiteral("r1,r4"));
    EXPECT_EQ(f.dic().gSuperSeqArray.size(), 2u);
    EXPECT_TRUE(f.dic().gDeltaBoxArray.empty()) << "the hidden rows' parked boxes go with them";
    EXPECT_EQ(f.sheets.deleteInvSeq(), 0);
    EXPECT_EQ(f.doc->undoCount(), 1) << "deleting nothing takes no step";

    // No name is selected yet, so there is nothing to delete.
    EXPECT_FALSE(f.sheets.deleteSequence());
    // The pointer from the setup still names the document's row, since no undo has run so far.
    r[1]->setNameSelected(true);
    EXPECT_TRUE(f.sheets.deleteSequence());
    EXPECT_EQ(f.shownNames(), QStringLiteral("r4"));
    EXPECT_TRUE(f.dic().gBoxArray.empty());
    f.undoAll();
    EXPECT_EQ(f.dic().gSuperSeqArray.size(), 5u);
}

// The start number moves by the distance between the two numbers typed. When zero is skipped, 3 to
// -2 passes 2, 1, -1, -2 and is four steps, so 100 becomes 96. A wanted 0 does not exist then and
// ends at 1, which makes 5 to 0 also four steps.
TEST(SequenceSheets, Renumber) {
    struct Case {
        bool skipZero;
        qint64 cur, wanted, change;
    };
    const Case cases[] = {
        {true, -1, 1, 1}, {true, 3, -2, -4}, {true, 5, 0, -4}, {false, 10, 1, -9}, {false, 0, -3, -3}};
    for (const Case& c : cases) {
        SheetsFixture f;
        const SequencePtr s = f.add(row("a", "ACGT", 0, 100));
        f.dic().gb0UnCount = c.skipZero;
        f.layout();
        // The row's real number in column 2 is 101, so the current number passed in is what counts
        // in these cases.
        EXPECT_TRUE(f.sheets.numSet(s, 2, QString::number(c.cur), QString::number(c.wanted)).isEmpty());
        EXPECT_EQ(s->gStartNumber(), 100 + c.change) << c.cur << " to " << c.wanted;
        EXPECT_EQ(f.waveEdits, 1);
    }
    // Every shown row gets the number at the column, whatever its front space and gaps.
    SheetsFixture f;
    // In column 100 row a has its 100th residue, numbered 104. Row b has 30 columns of front space
    // and three gaps before that column, so it is at its 67th residue. One common change could not
    // bring both to 1.
    const SequencePtr a = f.add(row("a", std::string(200, 'A').c_str(), 0, 5));
    const SequencePtr b = f.add(row("b", ("--A-" + std::string(200, 'C')).c_str(), 30, -7));
    const SequencePtr hidden = row("h", "ACGT", 0, 3);
    // Added to the full set but not to the shown rows, which is what makes it hidden.
    f.dic().gSuperSeqArray.push_back(hidden);
    f.layout();
    EXPECT_TRUE(f.sheets.numSet(nullptr, 100, QStringLiteral("100"), QStringLiteral("1")).isEmpty());
    EXPECT_EQ(f.sheets.currentNumber(*a, 100), 1);
    EXPECT_EQ(f.sheets.currentNumber(*b, 100), 1);
    EXPECT_EQ(hidden->gStartNumber(), 3) << "hidden rows are not renumbered";

    // Bad fields change nothing, but the trace viewer is told all the same.
    for (const char* bad : {"1.5", "abc", "", "2147483649", "-2147483649"}) {
        // The last two values lie one beyond 2147483648 in either direction; that magnitude itself
        // is still read as a number below.
        EXPECT_EQ(f.sheets.numSet(a, 100, QStringLiteral("1"), QString::fromLatin1(bad)),
                  QStringLiteral("numberNotWhole"))
            << bad;
        EXPECT_EQ(f.sheets.currentNumber(*a, 100), 1);
    }
    const qsizetype steps = f.doc->undoCount();
    // Both fields are valid here, but the change between them is about four thousand million.
    // Whether a start number can hold that depends on the class version.
    EXPECT_EQ(f.sheets.numSet(a, 100, QStringLiteral("-2147483648"), QStringLiteral("2147483648")),
              kSequenceClassVersion == 2 ? QString() : QStringLiteral("numberOutOfRange"));
    // One call for all rows, five with bad fields and the last one make seven, so refused input is
    // reported as well.
    EXPECT_GE(f.waveEdits, 7);
    if (kSequenceClassVersion == 1) {
        EXPECT_EQ(f.doc->undoCount(), steps);
    }
}

// Cancelling must restore the earlier state without adding an undo step. The rename gives the
// document one step beforehand, so a lost step would show as well as an added one.
TEST(SequenceSheets, CancelledSelectionLeavesEverything) {
    SheetsFixture f;
    const SequencePtr a = f.add(row("a", "ACGT")), b = f.add(row("b", "ACGT"));
    f.dic().gBoxArray.push_back(record<BoxDic>(a, 1, 2));
    f.layout();
    f.sheets.nameInput(b, QStringLiteral("b2")); // one undo step before
    const QByteArray before = archiveFactorDic(f.dic());
    const qsizetype steps = f.doc->undoCount();
    const qint64 counter = f.doc->gUndoCounter();
    Sortbox box;
    f.sheets.openSelection(box);
    EXPECT_TRUE(f.dic().gSequenceArray.empty()) << "no row shown while the sheet is open";
    EXPECT_TRUE(f.dic().gBoxArray.empty());
    box.toggleShown(0);
    box.myUndo();
    f.sheets.cancelSelection();
    EXPECT_EQ(archiveFactorDic(f.dic()), before);
    EXPECT_EQ(f.doc->undoCount(), steps);
    EXPECT_EQ(f.doc->gUndoCounter(), counter);
    // The archive compares contents; this checks that the box still points to the same row object.
    EXPECT_EQ(f.dic().gBoxArray[0]->Sequence, a);
}

// Indexes refer to the order at the time of each call: 1 is b in a, b, c, and after c has been
// dropped in front, index 0 is c, which is then renamed. The move, the rename and the hiding
// together make one undo step.
TEST(SequenceSheets, AppliedSelectionShowsTheGroupInOrder) {
    SheetsFixture f;
    const SequencePtr a = f.add(row("a", "ACGT")), b = f.add(row("b", "ACGT")), c = f.add(row("c", "ACGT"));
    f.dic().gBoxArray.push_back(record<BoxDic>(c, 1, 2));
    f.layout();
    Sortbox box;
    f.sheets.openSelection(box);
    box.toggleShown(1);                                                    // b: NO
    box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, {2}, 0, false); // c first
    box.setObjectValue(Sortbox::ItemTable, 0, QStringLiteral("Name"), QStringLiteral("c renamed"));
    f.sheets.applySelection(box, 0);
    EXPECT_EQ(f.shownNames(), QStringLiteral("c renamed,a"));
    EXPECT_EQ(f.dic().gBoxArray.size(), 1u) << "the shown rows' records come back";
    EXPECT_EQ(f.dic().gDeltaBoxArray.size(), 0u);
    ASSERT_TRUE(f.dic().gRootDic);
    EXPECT_EQ(f.dic().gRootDic, box.gRootDic());
    EXPECT_EQ(f.doc->undoCount(), 1);
    ASSERT_TRUE(f.doc->myUndo());
    f.view.makeBOXs();
    EXPECT_EQ(f.shownNames(), QStringLiteral("a,b,c")) << "one undo step back to the state before the sheet";

    // All items "NO": no row shown, every record parked.
    Sortbox other;
    f.sheets.openSelection(other);
    other.allYesOrNo(false);
    f.sheets.applySelection(other, 0);
    EXPECT_TRUE(f.dic().gSequenceArray.empty());
    EXPECT_EQ(f.dic().gDeltaBoxArray.size(), 1u);
}

TEST(SequenceSheets, AfterBothUndosOkShowsTheDocumentsRows) {
    SheetsFixture f;
    const SequencePtr a = f.add(row("a", "ACGT")), b = f.add(row("b", "ACGT"));
    f.dic().gBoxArray.push_back(record<BoxDic>(a, 1, 2));
    f.layout();
    Sortbox box;
    // A first selection stores the library in the document.
    f.sheets.openSelection(box);
    f.sheets.applySelection(box, 0);
    // Gives the document a step after the stored library, so the undo below goes back to a state
    // that already has one.
    f.sheets.nameInput(b, QStringLiteral("b2"));
    // A document undo: the rows are restored copies, and the stored library names them.
    ASSERT_TRUE(f.doc->myUndo());
    f.view.makeBOXs();
    const SequencePtr a2 = f.dic().gSequenceArray[0];
    EXPECT_NE(a2, a);
    ASSERT_TRUE(f.dic().gRootDic);
    // The library must name the restored row, not the old object, or applying it would add the old
    // rows beside the document's own.
    EXPECT_EQ(f.dic().gRootDic->Array[0]->Array[0]->Sequence, a2);

    // The same Sortbox is used again, so what it holds from before the undo must not leak into
    // this sheet.
    f.sheets.openSelection(box);
    box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, {1}, 0, false);
    ASSERT_TRUE(box.myUndo()); // the library's own undo inside the sheet
    EXPECT_FALSE(box.myUndo()) << "each sheet starts its own library history";
    f.sheets.applySelection(box, 0);
    ASSERT_EQ(f.dic().gSequenceArray.size(), 2u) << "no doubled rows";
    EXPECT_EQ(f.dic().gSequenceArray[0], a2) << "the document's own rows";
    EXPECT_EQ(f.dic().gSuperSeqArray.size(), 2u);
    ASSERT_EQ(f.dic().gBoxArray.size(), 1u) << "no box left parked";
    EXPECT_EQ(f.dic().gBoxArray[0]->Sequence, a2);
    EXPECT_TRUE(f.dic().gDeltaBoxArray.empty());
}

TEST(SequenceSheets, SheetParksRecordsAsRowByRowWould) {
    // The sheet parks every row's records in one pass: the same order as deleteDicsOf row by row.
    SheetsFixture f;
    // The fixed seed makes the mix of rows and records the same on each run.
    std::mt19937 rng(5);
    SequencePtr rows[6];
    for (auto& r : rows)
        r = f.add(row("r", "ACGTACGT"));
    for (int i = 0; i < 60; ++i) {
        const SequencePtr& r = rows[rng() % 6];
        if (i % 3 == 0)
            f.dic().gSelectedDicArray.push_back(record<SelectionDic>(r, 1, 2));
        else if (i % 3 == 1)
            f.dic().gBoxArray.push_back(record<BoxDic>(r, 1 + qint64(rng() % 4), 6));
        else
            f.dic().gFindDicArrayR.push_back(record<FindDic>(r, 2, 3));
    }
    f.layout();
    // A plain copy, not deepCopy: it shares the rows and records, so the comparisons below are of
    // the same objects and of their order. It has to be taken before openSelection empties the
    // arrays.
    FactorDic byRow = f.dic();
    MyViewRecords records(byRow, f.view.gSearchArray);
    // Rows are parked from the last to the first, and the order in the gDelta arrays depends on
    // that.
    for (auto it = byRow.gSequenceArray.rbegin(); it != byRow.gSequenceArray.rend(); ++it)
        records.deleteDicsOf(*it, 1);
    Sortbox box;
    f.sheets.openSelection(box);
    EXPECT_EQ(f.dic().gDeltaBoxArray, byRow.gDeltaBoxArray);
    EXPECT_EQ(f.dic().gDeltaSelectedDicArray, byRow.gDeltaSelectedDicArray);
    EXPECT_EQ(f.dic().gDeltaFindDicArrayR, byRow.gDeltaFindDicArrayR);
    // And back: the shown rows in the group's order, as row-by-row mode 2.
    box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, {4, 1}, 0, false);
    // The order is read back from the sheet after the drop, so the test does not assume how rows 4
    // and 1 are arranged at the front.
    SequenceArray order;
    for (const auto& item : box.gItemDicArray())
        order.push_back(item->Sequence);
    for (const auto& r : order)
        records.deleteDicsOf(r, 2);
    f.sheets.applySelection(box, 0);
    EXPECT_EQ(f.dic().gBoxArray, byRow.gBoxArray);
    EXPECT_EQ(f.dic().gSelectedDicArray, byRow.gSelectedDicArray);
    EXPECT_EQ(f.dic().gFindDicArrayR, byRow.gFindDicArrayR);
    EXPECT_TRUE(f.dic().gDeltaBoxArray.empty());
}
