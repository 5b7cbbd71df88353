/*
 * Checks a table that lists a document's boxes, turns their fields into cell text, sorts its own
 * list and writes toggles and comments back as undo steps. The fixture adds boxes straight to the
 * document, and list() then lays out the rows and collects the boxes whose Property is switched
 * on. A test therefore calls list() after adding boxes or changing the switches and before it
 * reads cells. The sort direction is shared by all tables, so each fixture resets it.
 */
#include "views/PlasmidMapTable.h"
#include "views/EditingFixture.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

struct TableFixture : EditFixture {
    PlasmidMapTable table{view};
    std::set<qint64> off;

    // The sort direction outlives a table, so without this reset the result of a sort would depend
    // on the tests that ran before.
    TableFixture() { PlasmidMapTable::resetSortOrder(); }
    // Appends to the document only; the order of these calls is the document's box order, and the
    // row order until a sort.
    BoxDicPtr box(const SequencePtr& s, qint64 c1, qint64 c2, qint64 p, const char* comment = "") {
        auto b = record<BoxDic>(s, c1, c2);
        b->Property = p;
        b->Comment = QString::fromLatin1(comment);
        dic().gBoxArray.push_back(b);
        return b;
    }
    void list() {
        layout();
        // The test passes Property values 0 to 5 and 86, less those in off, and listing again
        // applies later changes to off.
        table.setgMapBoxArray([this](qint64 p) { return !off.count(p) && (p <= 5 || p == 86); });
    }
    QString cell(const char* id, qint64 row) const { return table.objectValue(QString::fromLatin1(id), row); }
};

} // namespace

TEST(PlasmidMapTable, CellsWriteNoKeys) {
    TableFixture fx;
    const SequencePtr plain = fx.add(row("plain", "ACGTACGTACGTACGTACGTACGT"));
    const SequencePtr gapped = fx.add(row("gapped", "AC--GTACGT"));
    const BoxDicPtr reverse = fx.box(plain, 10, 20, 2, "rev");
    const BoxDicPtr filled = fx.box(gapped, 5, 9, 5);
    const BoxDicPtr arrow = fx.box(plain, 1, 4, 1);
    fx.list();
    ASSERT_EQ(fx.table.numberOfRows(), 3);
    EXPECT_EQ(fx.cell("charNo", 0), QStringLiteral("20")); // a reverse arrow lists its end first
    EXPECT_EQ(fx.cell("charNo2", 0), QStringLiteral("10"));
    // In AC--GTACGT the two gaps sit in columns 3 and 4, so column 5 is residue 3 and column 9 is
    // residue 7.
    EXPECT_EQ(fx.cell("charNo", 1), QStringLiteral("3")); // gap-free positions
    EXPECT_EQ(fx.cell("charNo2", 1), QStringLiteral("7"));
    EXPECT_EQ(fx.cell("Property", 1), QStringLiteral("Filled BOX"));
    EXPECT_EQ(fx.cell("Sequence", 1), QStringLiteral("gapped"));
    // An unset display flag reads as YES, but unset head flags read as NO. For a box that is
    // itself an arrow the head cells are empty.
    EXPECT_EQ(fx.cell("mapDisplay", 1), QStringLiteral("YES"));
    EXPECT_EQ(fx.cell("->", 1), QStringLiteral("NO"));
    EXPECT_EQ(fx.cell("<-", 1), QStringLiteral("NO"));
    EXPECT_EQ(fx.cell("->", 2), QString());
    EXPECT_EQ(fx.cell("<-", 2), QString());
    EXPECT_EQ(fx.cell("Comment", 0), QStringLiteral("rev"));
    // Rows past the end or below zero give an empty cell.
    EXPECT_EQ(fx.cell("Comment", 5), QString());
    EXPECT_EQ(fx.cell("Comment", -1), QString());
    // Listing wrote nothing: a band that went through an arrow keeps its heads.
    for (const BoxDicPtr& b : {reverse, filled, arrow}) {
        EXPECT_FALSE(b->mapDisplay.has_value());
        EXPECT_FALSE(b->arrowForward.has_value());
    }
    // The band gets a head, becomes an arrow, is listed, and turns back into a band. Its flag must
    // survive both listings. These direct writes bypass the undo stack, so the count stays at 0.
    filled->arrowForward = true;
    filled->Property = 1;
    fx.list();
    filled->Property = 5;
    fx.list();
    EXPECT_EQ(filled->arrowForward, true);
    EXPECT_EQ(fx.doc->undoCount(), 0);
}

TEST(PlasmidMapTable, DisplaySwitchesListAndUnlist) {
    TableFixture fx;
    const SequencePtr s = fx.add(row("s", "ACGTACGTACGTACGTACGTACGT"));
    const BoxDicPtr a = fx.box(s, 1, 4, 1), b = fx.box(s, 5, 9, 5), odd = fx.box(s, 10, 12, 7);
    fx.list();
    EXPECT_EQ(fx.table.gMapBoxArray(), (BoxDicArray{a, b})); // no switch carries 7
    // The box's own flag and the switch for its Property are independent. The switch decides
    // whether the box is listed; the flag does not, so b returns to the list with its flag still
    // false.
    b->mapDisplay = false;
    fx.off.insert(5);
    fx.list();
    EXPECT_EQ(fx.table.gMapBoxArray(), (BoxDicArray{a}));
    fx.off.clear();
    fx.list();
    EXPECT_EQ(fx.table.gMapBoxArray(), (BoxDicArray{a, b}));
    EXPECT_EQ(b->mapDisplay, false); // its earlier flag
    // Unlisted boxes remain in the document.
    EXPECT_EQ(fx.dic().gBoxArray.size(), 3u);
    (void)odd;
}

TEST(PlasmidMapTable, SortingAlternatesForTheWholeProgram) {
    TableFixture fx;
    const SequencePtr s = fx.add(row("s", "ACGTACGTACGTACGTACGTACGT"));
    const BoxDicPtr b1 = fx.box(s, 8, 9, 0, "b"), b2 = fx.box(s, 1, 3, 0, "c"), b3 = fx.box(s, 4, 6, 0, "a");
    fx.list();
    // Row -1 with a column name sorts by that column. Each sort flips the direction, whichever
    // column it uses.
    EXPECT_TRUE(fx.table.tableAction(-1, QStringLiteral("Comment"), QString()));
    EXPECT_EQ(fx.table.gMapBoxArray(), (BoxDicArray{b3, b1, b2})); // ascending
    EXPECT_TRUE(fx.table.tableAction(-1, QStringLiteral("charNo"), QString()));
    // The start columns are 8, 1 and 4 for b1, b2 and b3, so descending order is b1, b3, b2.
    EXPECT_EQ(fx.table.gMapBoxArray(), (BoxDicArray{b1, b3, b2})); // descending, another column
    PlasmidMapTable other(fx.view);                                // another sheet shares the order flag
    other.setgMapBoxArray([](qint64) { return true; });
    other.tableAction(-1, QStringLiteral("charNo"), QString());
    // The third sort is ascending again, though it is the first on this table: 1, 4, 8.
    EXPECT_EQ(other.gMapBoxArray(), (BoxDicArray{b2, b3, b1}));
    // No row and no column: nothing.
    EXPECT_FALSE(fx.table.tableAction(-1, QString(), QString()));
    EXPECT_EQ(fx.dic().gBoxArray, (BoxDicArray{b1, b2, b3})); // the document's order stays
}

TEST(PlasmidMapTable, TogglesAndCommentsAreUndoSteps) {
    TableFixture fx;
    const SequencePtr s = fx.add(row("s", "ACGTACGTACGTACGTACGTACGT"));
    fx.box(s, 1, 4, 1, "arrow");
    fx.box(s, 5, 9, 5, "band");
    fx.list();
    // A row index with the cell's column in the last argument toggles that cell. The unset head
    // flag read as NO, so the first click gives YES.
    EXPECT_TRUE(fx.table.tableAction(1, QString(), QStringLiteral("->")));
    EXPECT_EQ(fx.cell("->", 1), QStringLiteral("YES"));
    // Unset counts as shown, so the first click hides the box.
    EXPECT_TRUE(fx.table.tableAction(0, QString(), QStringLiteral("mapDisplay")));
    EXPECT_EQ(fx.cell("mapDisplay", 0), QStringLiteral("NO"));
    EXPECT_FALSE(fx.table.tableAction(0, QString(), QStringLiteral("<-"))); // an arrow has no heads to switch
    EXPECT_FALSE(fx.table.tableAction(0, QString(), QStringLiteral("Comment")));
    // The two refused clicks added no step.
    EXPECT_EQ(fx.doc->undoCount(), 2);
    EXPECT_FALSE(fx.table.setObjectValue(QStringLiteral("x"), QStringLiteral("Sequence"), 0));   // only comments edit
    EXPECT_FALSE(fx.table.setObjectValue(QStringLiteral("band"), QStringLiteral("Comment"), 1)); // unchanged
    EXPECT_TRUE(fx.table.setObjectValue(QStringLiteral("promoter"), QStringLiteral("Comment"), 1));
    EXPECT_EQ(fx.dic().gBoxArray[1]->Comment, QStringLiteral("promoter"));
    EXPECT_EQ(fx.doc->undoCount(), 3);
    // The undos run backwards through the comment, the display flag and the head flag. The flags
    // return to unset, not to an explicit true or false.
    ASSERT_TRUE(fx.doc->myUndo());
    EXPECT_EQ(fx.dic().gBoxArray[1]->Comment, QStringLiteral("band"));
    ASSERT_TRUE(fx.doc->myUndo());
    EXPECT_FALSE(fx.dic().gBoxArray[0]->mapDisplay.has_value());
    ASSERT_TRUE(fx.doc->myUndo());
    EXPECT_FALSE(fx.dic().gBoxArray[1]->arrowForward.has_value());
}
