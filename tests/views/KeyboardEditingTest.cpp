// Typing, deleting, cursor keys, row reordering and the keys on selections, on the GUI-free keyboard.
#include "EditingFixture.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// kDelete is the key that removes the residue before the cursor. Forward delete has its own code,
// DeleteFunctionKey, and is among the keys that type nothing below.
const char16_t kUp = UpArrowFunctionKey, kDown = DownArrowFunctionKey, kLeft = LeftArrowFunctionKey,
               kRight = RightArrowFunctionKey, kDelete = DeleteCharacter;

using Range = std::pair<qint64, qint64>;
// Keeps the array's order, so comparing the result checks the order of the records as well as
// their columns. It serves boxes and selections alike.
template <typename Array> std::vector<Range> ranges(const Array& a) {
    std::vector<Range> out;
    for (const auto& r : a)
        out.push_back({r->charNo, r->charNo2});
    return out;
}

// A cursor at n stands after column n, counted in layout columns and not in residues: with a front
// space of 3 and n = 10, the new residue goes in after the seventh. Boxes right of the cursor move
// by one (11..15 to 12..16), a box ending at it stays (5..10), and one that straddles it grows
// (10..11 to 10..12).
TEST(KeyboardEditing, TypingAtTheCursor) {
    struct Case {
        const char* what;
        const char* residues;
        qint64 front, start, n;
        std::vector<Range> boxes;
        const char* expected;
        qint64 expectedStart, expectedCursor;
        std::vector<Range> expectedBoxes;
    };
    const Case cases[] = {
        {"inside the row",
         "CCCCCCCCCCCCCC",
         3,
         0,
         10,
         {{11, 15}, {5, 10}},
         "CCCCCCCACCCCCCC",
         0,
         11,
         {{12, 16}, {5, 10}}},
        {"at a block end", "CCCCCCCCCCCCCC", 0, 0, 10, {{10, 11}}, "CCCCCCCCCCACCCC", 0, 11, {{10, 12}}},
        {"after the last residue", "CCCC", 2, 0, 6, {{3, 6}}, "CCCCA", 0, 7, {{3, 6}}},
        {"before the first residue", "CCCC", 2, 0, 2, {{3, 4}}, "ACCCC", -1, 3, {{4, 5}}},
        {"in the part numbered 0 or below", "CCCCCCCCCC", 0, -5, 3, {}, "CCCACCCCCCC", -6, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture fx;
        const SequencePtr s = fx.add(row("s", c.residues, c.front, c.start));
        for (const Range& b : c.boxes)
            fx.dic().gBoxArray.push_back(record<BoxDic>(s, b.first, b.second));
        fx.layout();
        fx.cursorAfter(s, c.n);
        fx.key(u'A');
        EXPECT_EQ(s->gSequence(), QByteArray(c.expected));
        EXPECT_EQ(s->gFrontSpace(), c.front);
        EXPECT_EQ(s->gStartNumber(), c.expectedStart);
        EXPECT_EQ(fx.cursor(), std::make_pair(s, c.expectedCursor));
        EXPECT_EQ(ranges(fx.dic().gBoxArray), c.expectedBoxes);
        EXPECT_EQ(fx.doc->undoCount(), 1);
        fx.undoAll();
        // The row is fetched from the document again and not through s, so the check holds whether
        // undo restores the object or puts another in its place.
        EXPECT_EQ(fx.dic().gSequenceArray[0]->gSequence(), QByteArray(c.residues));
    }
}

// A residue's number here is the start number plus its column: -5 + 6 = 1. The insertion pushes
// that residue to column 7, and lowering the start to -6 keeps its number, as -6 + 7 = 1.
TEST(KeyboardEditing, TypingBelowNumberOneKeepsTheNumbersAfterIt) {
    EditFixture fx;
    const SequencePtr s = fx.add(row("s", "ACGTACGTAC", 0, -5));
    fx.layout();
    ASSERT_EQ(s->ResidueNumber(6, false), 1);
    fx.cursorAfter(s, 3); // after the residue numbered -2
    fx.key(u'G');
    EXPECT_EQ(s->gStartNumber(), -6);
    EXPECT_EQ(s->residueAtColumn(7), 'C');
    EXPECT_EQ(s->ResidueNumber(7, false), 1);
}

// An ignored key must leave no trace: residues, undo steps and the edited flag all stay. The
// command case uses a letter that would otherwise be typed, so the modifier alone refuses it.
TEST(KeyboardEditing, KeysThatAreNoResiduesTypeNothing) {
    struct Case {
        const char* what;
        QString characters;
        quint32 flags;
    };
    const Case cases[] = {
        {"Return", QStringLiteral("\r"), 0},
        {"Tab", QStringLiteral("\t"), 0},
        {"Escape", QStringLiteral("\x1b"), 0},
        {"space", QStringLiteral(" "), 0},
        {"forward delete", QString(QChar(DeleteFunctionKey)), 0},
        {"a non-ASCII letter", QString(QChar(0xE9)), 0},
        {"a command key", QStringLiteral("a"), CommandKeyMask},
        {"no characters", QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture fx;
        const SequencePtr s = fx.add(row("s", "ACGT"));
        fx.layout();
        fx.cursorAfter(s, 2);
        fx.keys.keyDown(KeyEvent{c.characters, c.flags});
        EXPECT_EQ(s->gSequence(), QByteArray("ACGT"));
        EXPECT_EQ(fx.doc->undoCount(), 0);
        EXPECT_FALSE(fx.doc->isDocumentEdited());
    }
}

// A plain delete closes up from the right and the cursor steps back by one. With Shift the left
// part moves right instead: the front space goes from 4 to 5 and the cursor stays at 12. Deleting
// in the part numbered 0 or below raises the start number, so the residues after it keep their
// numbers.
TEST(KeyboardEditing, DeleteAtTheCursor) {
    struct Case {
        const char* what;
        const char* residues;
        qint64 front, start, n;
        quint32 flags;
        const char* expected;
        qint64 expectedFront, expectedStart, expectedCursor;
        bool changed, alert;
    };
    const Case cases[] = {
        {"closing up", "ACGTAC", 0, 0, 3, 0, "ACTAC", 0, 0, 2, true, false},
        {"shift: the left part moves right", "ACGTACGTACGT", 4, 0, 12, ShiftKeyMask, "ACGTACGACGT", 5, 0, 12, true,
         false},
        {"in the part numbered 0 or below", "ACGTAC", 0, -5, 2, 0, "AGTAC", 0, -4, 1, true, false},
        {"before the first residue", "ACGT", 2, 0, 2, 0, "ACGT", 2, 0, 2, false, false},
        {"the row's last residue", "A", 0, 0, 1, 0, "A", 0, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture fx;
        const SequencePtr s = fx.add(row("s", c.residues, c.front, c.start));
        // This row of 20 columns is the longest, so deleting from s does not change the layout's
        // width.
        fx.add(row("t", "ACGTACGTACGTACGTACGT"));
        fx.layout();
        fx.cursorAfter(s, c.n);
        // Read before the key, because a shifted delete must leave the column right of the cursor
        // as it was.
        const char right = s->residueAtColumn(c.n + 1);
        fx.key(kDelete, c.flags);
        EXPECT_EQ(s->gSequence(), QByteArray(c.expected));
        EXPECT_EQ(s->gFrontSpace(), c.expectedFront);
        EXPECT_EQ(s->gStartNumber(), c.expectedStart);
        EXPECT_EQ(fx.cursor(), std::make_pair(s, c.expectedCursor));
        if (c.changed && (c.flags & ShiftKeyMask)) {
            EXPECT_EQ(s->residueAtColumn(c.n + 1), right);
        }
        EXPECT_EQ(fx.doc->undoCount(), c.changed ? 1 : 0);
        EXPECT_EQ(fx.doc->isDocumentEdited(), c.changed);
        EXPECT_EQ(fx.alerts, c.alert ? QStringList{QStringLiteral("Never delete last charactor.")} : QStringList{});
    }
}

// Right-locked typing holds the columns right of the cursor still and pushes the left part
// outward. Typing G and then T after column 20 puts g in column 20 and t in column 19, and the
// cursor ends at 18. The box at 6..7 moves to 4..5, while the one at 21..22 stays. Caps lock is
// the mode switch here, so letters come out small unless Shift is held.
TEST(KeyboardEditing, RightLockedTypingBuildsLeftward) {
    EditFixture fx;
    fx.dic().bUseCapsLock = true;
    const SequencePtr s = fx.add(row("s", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 5));
    fx.add(row("t", "ACGT", 5));
    fx.dic().gBoxArray = {record<BoxDic>(s, 21, 22), record<BoxDic>(s, 6, 7)};
    fx.layout();
    fx.cursorAfter(s, 20); // after "O"
    fx.key(u'G', AlphaShiftKeyMask);
    fx.key(u'T', AlphaShiftKeyMask);
    EXPECT_EQ(s->residueAtColumn(19), 't');
    EXPECT_EQ(s->residueAtColumn(20), 'g');
    EXPECT_EQ(s->residueAtColumn(21), 'P');
    EXPECT_EQ(s->residueAtColumn(4), 'A'); // the rest two columns further left
    EXPECT_EQ(ranges(fx.dic().gBoxArray), (std::vector<Range>{{21, 22}, {4, 5}}));
    EXPECT_EQ(fx.cursor(), std::make_pair(s, qint64(18)));
    EXPECT_EQ(fx.alerts, QStringList{QStringLiteral("CapsLockAlert")});
    // Shift capitalises; the alert came once.
    fx.key(u'a', AlphaShiftKeyMask | ShiftKeyMask);
    EXPECT_EQ(s->residueAtColumn(18), 'A');
    EXPECT_EQ(fx.alerts.size(), 1);
    EXPECT_EQ(fx.doc->undoCount(), 3);
    // Without the setting caps lock is ordinary typing.
    fx.dic().bUseCapsLock = false;
    // The cursor is now after column 17, so ordinary typing puts C in column 18 and pushes the A
    // typed before it to column 19.
    fx.key(u'C', AlphaShiftKeyMask);
    EXPECT_EQ(s->residueAtColumn(18), 'C');
    EXPECT_EQ(s->residueAtColumn(19), 'A');
}

// Pushing the left part outward would put the first residue at column 0. Instead the whole
// alignment moves right by one: s ends up with its old front space of 0, t gets 1, and the cursor,
// which would have gone to 1, is back at 2.
TEST(KeyboardEditing, RightLockedTypingAtTheAlignmentsStartShiftsEveryRow) {
    EditFixture fx;
    fx.dic().bUseCapsLock = true;
    const SequencePtr s = fx.add(row("s", "ACGT"));
    const SequencePtr t = fx.add(row("t", "GGGG"));
    fx.layout();
    fx.cursorAfter(s, 2);
    fx.key(u'T', AlphaShiftKeyMask); // the row would start left of column 1
    EXPECT_EQ(s->gSequence(), QByteArray("ACtGT"));
    EXPECT_EQ(s->gFrontSpace(), 0);
    EXPECT_EQ(t->gFrontSpace(), 1);
    EXPECT_EQ(s->residueAtColumn(4), 'G'); // formerly column 3, now one further right like everything
    EXPECT_EQ(fx.cursor(), std::make_pair(s, qint64(2)));
}

TEST(KeyboardEditing, LeftAndRightAcrossBlocksAndTheCircularWrap) {
    EditFixture fx;
    const SequencePtr s = fx.add(row("s", "ACGTACGTACGTACGT")); // blocks of 10 columns
    fx.layout();
    fx.cursorAfter(s, 9);
    const double block0 = fx.view.gCursorPoint.y();
    fx.key(kRight);
    EXPECT_EQ(fx.cursor(), std::make_pair(s, qint64(10)));
    // Position 10 is both the end of the first block and the start of the second. It is shown at
    // the second, and y falls from one block to the next.
    EXPECT_LT(fx.view.gCursorPoint.y(), block0); // drawn at the start of the next block
    fx.key(kRight);
    EXPECT_EQ(fx.cursor(), std::make_pair(s, qint64(11)));
    fx.key(kLeft);
    fx.key(kLeft);
    EXPECT_EQ(fx.cursor(), std::make_pair(s, qint64(9)));
    EXPECT_EQ(fx.view.gCursorPoint.y(), block0);
    // The mouse point has to follow the cursor when keys move it.
    EXPECT_EQ(fx.view.gFirstMousePoint, fx.view.gCursorPoint);

    // A linear row stops at its ends; a circular row that fills the layout wraps.
    fx.cursorAfter(s, 16);
    fx.key(kRight);
    EXPECT_EQ(fx.cursor().second, 16);
    fx.cursorAfter(s, 0);
    fx.key(kLeft);
    EXPECT_EQ(fx.cursor().second, 0);
    // Set without a new layout, so the setting must be read when the key arrives. On a circle of
    // 16 columns positions 0 and 16 are the same place, so Left from 0 gives 15 and Right from 16
    // gives 1.
    fx.dic().gBioProperty = 3;
    fx.key(kLeft);
    EXPECT_EQ(fx.cursor().second, 15);
    fx.cursorAfter(s, 16);
    fx.key(kRight);
    EXPECT_EQ(fx.cursor().second, 1);
    EXPECT_EQ(fx.doc->undoCount(), 0);
}

// Moving to a row that ends earlier pulls the cursor back to its last residue, here from 6 to 3.
// Where the other row starts right of the cursor (front space 5, cursor 2), the key does nothing.
// Typing afterwards shows that the edit goes to the row the cursor reports.
TEST(KeyboardEditing, UpAndDownStayOnTheRowsResidues) {
    struct Case {
        const char* what;
        qint64 topFront;
        const char* top;
        const char* bottom;
        bool fromTop;
        qint64 n;
        char16_t key;
        bool toOther;
        qint64 expected;
    };
    const Case cases[] = {
        {"down to a shorter row", 0, "ACGTACGT", "ACG", true, 6, kDown, true, 3},
        {"up to a longer row", 0, "ACGTACGT", "ACG", false, 3, kUp, true, 3},
        {"up where the row above starts later", 5, "ACGT", "ACGTACGT", false, 2, kUp, false, 2},
        {"up from the top row", 0, "ACGT", "ACGT", true, 2, kUp, false, 2},
        {"down from the bottom row", 0, "ACGT", "ACGT", false, 2, kDown, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditFixture fx;
        const SequencePtr a = fx.add(row("a", c.top, c.topFront));
        const SequencePtr b = fx.add(row("b", c.bottom));
        fx.layout();
        const SequencePtr from = c.fromTop ? a : b;
        fx.cursorAfter(from, c.n);
        fx.key(c.key);
        const SequencePtr other = c.fromTop ? b : a;
        EXPECT_EQ(fx.cursor(), std::make_pair(c.toOther ? other : from, c.expected));
        // Typing lands where the cursor shows.
        fx.key(u'T');
        EXPECT_EQ((c.toOther ? other : from)->residueAtColumn(c.expected + 1), 'T');
    }
}

// While a name is selected the arrows move its row instead of a cursor, and letters type nothing.
// Each real move is one undo step; a move that cannot go further adds none.
TEST(KeyboardEditing, ASelectedNameMovesItsRow) {
    EditFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGT")), b = fx.add(row("b", "ACGT")), c = fx.add(row("c", "ACGT"));
    fx.dic().gSelectedDicArray = {record<SelectionDic>(c, 0, 0)};
    c->setNameSelected(true);
    fx.layout();
    fx.key(kUp);
    EXPECT_EQ(fx.dic().gSequenceArray, (SequenceArray{a, c, b}));
    fx.key(kUp, ShiftKeyMask);
    EXPECT_EQ(fx.dic().gSequenceArray, (SequenceArray{c, a, b}));
    EXPECT_EQ(fx.doc->undoCount(), 2);
    fx.key(kUp); // already first: no step
    fx.key(u'A');
    EXPECT_EQ(fx.doc->undoCount(), 2);
    EXPECT_EQ(c->gSequence(), QByteArray("ACGT"));
    // Shift goes all the way: c passes both other rows with one key, where a plain arrow moves it
    // by one.
    fx.key(kDown, ShiftKeyMask);
    EXPECT_EQ(fx.dic().gSequenceArray, (SequenceArray{a, b, c}));
}

// Each selected range collapses to a single typed residue, and the selections shrink with it. In
// a, replacing 2..3 shortens the row by one, so the second range 6..8 ends up at 5..5. In b, three
// residues become one and the box at 7..8 moves to 5..6. Both rows change in one undo step.
TEST(KeyboardEditing, TypingOverSelectionsReplacesEachRange) {
    EditFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGT")), b = fx.add(row("b", "TTTTGGGG"));
    fx.dic().gSelectedDicArray = {record<SelectionDic>(a, 2, 3), record<SelectionDic>(a, 6, 8),
                                  record<SelectionDic>(b, 4, 6)};
    fx.dic().gBoxArray = {record<BoxDic>(a, 3, 4), record<BoxDic>(b, 7, 8)};
    fx.layout();
    fx.key(u'\r'); // no residue: nothing
    EXPECT_EQ(fx.doc->undoCount(), 0);
    fx.key(u'x');
    EXPECT_EQ(a->gSequence(), QByteArray("AxTAx"));
    EXPECT_EQ(b->gSequence(), QByteArray("TTTxGG"));
    EXPECT_EQ(ranges(fx.dic().gSelectedDicArray), (std::vector<Range>{{2, 2}, {5, 5}, {4, 4}}));
    EXPECT_EQ(ranges(fx.dic().gBoxArray), (std::vector<Range>{{5, 6}})); // a's box had an end in 2..3
    EXPECT_EQ(fx.doc->undoCount(), 1);
    EXPECT_FALSE(fx.view.bCursor);
}

TEST(KeyboardEditing, AnArrowLeavesTheSelectionAndMovesTheCursor) {
    EditFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGT")), b = fx.add(row("b", "ACGTACGT"));
    // The last record decides where the cursor starts: column 5 comes from the end of b's range, 6
    // - 1, and not from a's.
    fx.dic().gSelectedDicArray = {record<SelectionDic>(a, 2, 3), record<SelectionDic>(b, 4, 6)};
    fx.layout();
    fx.key(kUp);
    EXPECT_TRUE(fx.dic().gSelectedDicArray.empty());
    EXPECT_TRUE(fx.view.bCursor);
    EXPECT_EQ(fx.cursor(), std::make_pair(a, qint64(5))); // before column 6 of b, then one row up
    EXPECT_EQ(fx.doc->undoCount(), 0);
}

// The ranges 3..6 and 5..9 overlap and are deleted as 3..9, which removes 7 of 12 residues; taken
// one after the other they would remove 9. The box at 10..12 therefore moves to 3..5, and the
// cursor lands before the deleted range.
TEST(KeyboardEditing, DeletingOverlappingSelectionsMergesThemFirst) {
    EditFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGTACGT")), b = fx.add(row("b", "A")), c = fx.add(row("c", "G"));
    fx.dic().gSelectedDicArray = {record<SelectionDic>(a, 3, 6), record<SelectionDic>(b, 1, 1),
                                  record<SelectionDic>(a, 5, 9), record<SelectionDic>(c, 1, 1)};
    fx.dic().gBoxArray = {record<BoxDic>(a, 10, 12), record<BoxDic>(a, 1, 2)};
    fx.layout();
    fx.key(kDelete);
    EXPECT_EQ(a->gSequence(), QByteArray("ACCGT"));
    EXPECT_EQ(ranges(fx.dic().gBoxArray), (std::vector<Range>{{3, 5}, {1, 2}}));
    // The refused one-residue rows keep their selections; their alert comes once.
    EXPECT_EQ(ranges(fx.dic().gSelectedDicArray), (std::vector<Range>{{1, 1}, {1, 1}}));
    EXPECT_EQ(fx.alerts, QStringList{QStringLiteral("Never delete last charactor.")});
    EXPECT_EQ(fx.doc->undoCount(), 1);
    EXPECT_EQ(fx.cursor(), std::make_pair(a, qint64(2)));
    // Only refusals left: no step.
    fx.view.bCursor = false;
    fx.key(kDelete);
    EXPECT_EQ(fx.doc->undoCount(), 1);
}

// Deletes columns 30 to 39 across the alignment and closes the gap of ten. A row starting after
// them slides left (front space 45 to 35), a row ending before them stays, and a row whose
// residues all lie inside them is refused.
TEST(KeyboardEditing, WholeColumnDeleteClosesTheHoleOnce) {
    EditFixture fx;
    const SequencePtr full = fx.add(row("full", residues(50)));
    const SequencePtr after = fx.add(row("after", "ACGTACGTAC", 45));
    const SequencePtr before = fx.add(row("before", residues(20)));
    const SequencePtr inside = fx.add(row("inside", "ACGTACGTAC", 35));
    const SequencePtr exact = fx.add(row("exact", "ACGTACGTAC", 29)); // only residues in the columns: refused
    fx.dic().gSelectedDicArray = {record<SelectionDic>(full, 30, 39), record<SelectionDic>(inside, 36, 39),
                                  record<SelectionDic>(exact, 30, 39)};
    // These fields mark the range as whole columns. The rows after and before have no selection
    // record, so the shift must come from here.
    fx.view.gbCommandShift = true;
    fx.view.gCSCharNo = 30;
    fx.view.gCSCharNo2 = 39;
    fx.layout();
    const qint64 afterFirstNumber = after->ResidueNumber(46, false);
    fx.key(kDelete);
    EXPECT_EQ(full->gSequence().size(), 40);
    EXPECT_EQ(full->residueAtColumn(30), residues(50).at(39));
    EXPECT_EQ(after->gFrontSpace(), 35);
    EXPECT_EQ(after->ResidueNumber(36, false), afterFirstNumber); // moved rows keep their numbers
    EXPECT_EQ(before->gFrontSpace(), 0);
    EXPECT_EQ(inside->gSequence(), QByteArray("ACGTAC"));
    // It started inside the columns: its residue of column 40 goes to column 30, as in every row.
    EXPECT_EQ(inside->gFrontSpace(), 29);
    EXPECT_EQ(inside->residueAtColumn(30), 'A');
    EXPECT_EQ(exact->gSequence().size(), 10);
    EXPECT_EQ(fx.doc->undoCount(), 1);
    EXPECT_EQ(fx.cursor().first, exact);
    // The refused record stays selected; deleting again does not move the rows a second time.
    fx.view.bCursor = false;
    // Were the hole closed again, the front space of after would fall to 25.
    fx.key(kDelete);
    EXPECT_EQ(after->gFrontSpace(), 35);
    EXPECT_EQ(fx.doc->undoCount(), 1);
}

TEST(KeyboardEditing, BoxModeAndTheDeveloperKeyChangeNothing) {
    EditFixture fx;
    bool speech = false;
    // The hook is replaced by one that records the call, so no speech window is needed.
    fx.keys.showMySpeechWindow = [&speech] { speech = true; };
    const SequencePtr s = fx.add(row("s", "ACGT"));
    fx.layout();
    fx.cursorAfter(s, 2);
    fx.key(char16_t(4), ShiftKeyMask | ControlKeyMask);
    EXPECT_TRUE(speech);
    EXPECT_EQ(fx.alerts, QStringList{QStringLiteral("developerMode")});
    fx.dic().gTheMode = TheModeBox;
    // The mode is set in the document, and the view is told to take up the settings before the
    // next key.
    fx.view.setFactors();
    fx.key(u'A');
    fx.key(kDelete);
    EXPECT_EQ(s->gSequence(), QByteArray("ACGT"));
    EXPECT_EQ(fx.doc->undoCount(), 0);
}

} // namespace
