/*
 * Drives a box sheet over a document with undo and checks three things: what the sheet displays,
 * what it writes into the box records and how many undo steps that takes. Rows and boxes are put
 * straight into the document first; open() then lays the view out and hands the sheet its list of
 * boxes. From there _drawBoxWindow() returns the displayed contents, while the button calls
 * receive the comment text as an argument, as if it had just been typed. Edits land in the records
 * that the document's box array shares with the sheet, so the tests can read the result from
 * either side.
 */
#include "views/BoxSheet.h"
#include "views/EditingFixture.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// The base class is constructed before the sheet member, so view already exists when the sheet is
// bound to it.
struct SheetFixture : EditFixture {
    BoxSheet sheet{view};

    // Appends to the document's array directly, which takes no undo step, so step counts start at
    // 0. With a null comment the record's Comment stays untouched.
    BoxDicPtr box(const SequencePtr& s, qint64 c1, qint64 c2, const char* comment = nullptr) {
        auto b = record<BoxDic>(s, c1, c2);
        if (comment) b->Comment = QString::fromLatin1(comment);
        dic().gBoxArray.push_back(b);
        return b;
    }
    // The list passed here may be smaller than the document's own box array; stepping moves within
    // the passed list.
    void open(const BoxDicArray& boxes) {
        layout();
        sheet.showBoxWindow(dic().gSequenceArray, boxes);
    }
    // Undo steps taken so far; tests compare it before and after an action.
    qsizetype steps() const { return doc->undoCount(); }
};

} // namespace

TEST(BoxSheet, SteppingThroughOverlappingBoxes) {
    SheetFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGTAC"));
    const BoxDicPtr b1 = fx.box(a, 2, 6, "one"), b2 = fx.box(a, 4, 9, "two");
    fx.open({b1, b2});
    BoxSheetContents c = fx.sheet._drawBoxWindow();
    EXPECT_EQ(c.comment, QStringLiteral("one"));
    EXPECT_TRUE(c.stepping);
    // The text handed in equals the stored comment, so this moves on to the second box without
    // writing. A further step from the last box wraps to the first.
    fx.sheet.nextButton(c.comment);
    EXPECT_EQ(fx.sheet._drawBoxWindow().comment, QStringLiteral("two"));
    fx.sheet.nextButton(QStringLiteral("two"));
    EXPECT_EQ(fx.sheet.shownBox(), b1);
    fx.sheet.preButton(QStringLiteral("one"));
    EXPECT_EQ(fx.sheet.shownBox(), b2); // from the first to the last
    EXPECT_EQ(fx.steps(), 0);           // stepping with unchanged comments changes nothing
    EXPECT_FALSE(fx.doc->isDocumentEdited());

    fx.sheet.showBoxWindow(fx.dic().gSequenceArray, {b1});
    // With a single box in the list there is nowhere to step to.
    EXPECT_FALSE(fx.sheet._drawBoxWindow().stepping);
}

TEST(BoxSheet, RangeAndResidueTexts) {
    // The columns c1 and c2 are what the box stores; the range text adds start to them. With start
    // -3 and zero false, columns 2 and 6 read 2 - 3 = -1 and 6 - 3 = 3. With zero true, results of
    // 0 or less move down by one, so column 2 reads -2 while column 6 still reads 3.
    struct Case {
        qint64 bioProperty;
        qint64 start;
        bool zero;
        qint64 c1, c2;
        const char* range;
        QByteArray residues;
    };
    const QByteArray s = residues(100);
    // In the first case the row has 100 residues, so 95..104 takes six from the end and then 1..4,
    // ten in all. The range text is not wrapped and still ends in 104.
    const Case cases[] = {
        {3, 0, true, 95, 104, "95~104", s.mid(94) + s.left(4)}, // across the origin of a full-span circular row
        {0, 0, true, 95, 104, "95~104", s.mid(94)},             // a linear row stops at its last residue
        {0, -3, true, 2, 6, "-2~3", s.mid(1, 5)},               // numbering skips 0
        {0, -3, false, 2, 6, "-1~3", s.mid(1, 5)},
    };
    for (const Case& c : cases) {
        SheetFixture fx;
        fx.dic().gBioProperty = c.bioProperty;
        const SequencePtr r = fx.add(row("r", s.constData(), 0, c.start));
        fx.add(row("other", "ACGT"));
        fx.dic().gb0UnCount = c.zero;
        const BoxDicPtr b = fx.box(r, c.c1, c.c2);
        fx.open({b});
        const BoxSheetContents shown = fx.sheet._drawBoxWindow();
        // The message adds the first column and the kind of sequence, to tell the cases apart when
        // one fails.
        EXPECT_EQ(shown.range, QString::fromLatin1(c.range)) << c.c1 << " " << c.bioProperty;
        EXPECT_EQ(shown.residues, QString::fromLatin1(c.residues)) << c.c1 << " " << c.bioProperty;
    }
}

TEST(BoxSheet, CommentsAreStoredByStepsAndButtonsAsUndoSteps) {
    SheetFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGTAC"));
    const BoxDicPtr b1 = fx.box(a, 2, 6, "one"), b2 = fx.box(a, 4, 9, "two");
    fx.open({b1, b2});
    // The text goes to the box on display before the sheet moves on, so "typed" lands in b1. The
    // sheet then shows b2, which is why closing writes "closed" there.
    fx.sheet.nextButton(QStringLiteral("typed"));
    EXPECT_EQ(b1->Comment, QStringLiteral("typed"));
    EXPECT_EQ(fx.steps(), 1);
    EXPECT_TRUE(fx.doc->isDocumentEdited());
    fx.sheet.endBoxWindow(true, QStringLiteral("closed"));
    EXPECT_EQ(b2->Comment, QStringLiteral("closed"));
    EXPECT_EQ(fx.steps(), 2);
    EXPECT_FALSE(fx.sheet.isOpen());

    // Closing without a sender stores nothing; deleting the last box discards the typed text.
    fx.open({b2});
    fx.sheet.endBoxWindow(false, QStringLiteral("lost"));
    EXPECT_EQ(b2->Comment, QStringLiteral("closed"));
    fx.open({fx.dic().gBoxArray.back()});
    // False means no box is left to show. The sheet was opened with b2 alone, so b1 stays in the
    // document although the sheet has run out.
    EXPECT_FALSE(fx.sheet.deleteBox());
    EXPECT_EQ(fx.dic().gBoxArray.size(), 1u);
    // Two comment edits and the deletion make three; the close without a sender added none.
    EXPECT_EQ(fx.steps(), 3);

    // Each step undoes to the one before.
    fx.doc->myUndo();
    // Stops the test here on failure, since the next check indexes element 1. Comments are read
    // through the array because undo need not bring back the same record objects.
    ASSERT_EQ(fx.dic().gBoxArray.size(), 2u);
    fx.doc->myUndo();
    EXPECT_EQ(fx.dic().gBoxArray[1]->Comment, QStringLiteral("two"));
    fx.doc->myUndo();
    EXPECT_EQ(fx.dic().gBoxArray[0]->Comment, QStringLiteral("one"));
}

TEST(BoxSheet, EachEditIsOneUndoStepAndNoneWhenNothingChanges) {
    SheetFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGTAC"));
    const BoxDicPtr b = fx.box(a, 2, 6, "c");
    fx.open({b});
    const Color blue = Color::rgb(0, 0, 1);
    // Pairs an action with a check of the record, so one loop can test the do, repeat and undo
    // behaviour of different edits.
    struct Edit {
        const char* name;
        std::function<void()> run;
        std::function<bool(const BoxDic&)> applied;
    };
    // The shape button also takes the comment text. Passing the existing "c" keeps the comment out
    // of it, so the one step comes from Property.
    const Edit edits[] = {
        {"shape", [&] { fx.sheet.propertyButton(5, QStringLiteral("c")); },
         [](const BoxDic& x) { return x.Property == 5; }},
        {"comment placement", [&] { fx.sheet.commentFit(2); }, [](const BoxDic& x) { return x.CommentFit == 2; }},
        {"colour", [&] { fx.sheet.boxColorChanged(blue); }, [&](const BoxDic& x) { return x.BoxColor == blue; }},
    };
    for (const Edit& e : edits) {
        const qsizetype before = fx.steps();
        e.run();
        EXPECT_EQ(fx.steps(), before + 1) << e.name;
        EXPECT_TRUE(e.applied(*fx.dic().gBoxArray[0])) << e.name;
        e.run(); // the same value again: no step
        EXPECT_EQ(fx.steps(), before + 1) << e.name;
    }
    // Undo runs last in, first out, so the edits are walked backwards: colour, placement, shape.
    // After each undo the matching check must fail again.
    for (auto it = std::rbegin(edits); it != std::rend(edits); ++it) {
        ASSERT_TRUE(fx.doc->myUndo()) << it->name;
        EXPECT_FALSE(it->applied(*fx.dic().gBoxArray[0])) << it->name;
    }
    // The shape popup's own value and an empty placement change nothing.
    SheetFixture plain;
    const BoxDicPtr p = plain.box(plain.add(row("a", "ACGTACGTAC")), 2, 6);
    plain.open({p});
    // The box has no Property yet. Choosing 0 must leave it unset instead of writing an explicit
    // 0, which would count as a change.
    plain.sheet.propertyButton(0, QString());
    plain.sheet.commentFit(0);
    EXPECT_EQ(plain.steps(), 0);
    EXPECT_FALSE(plain.doc->isDocumentEdited());
    EXPECT_FALSE(p->Property.has_value());
}

TEST(BoxSheet, MovingTakesTheChosenRowOfTwoWithOneName) {
    SheetFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGTAC"));
    const SequencePtr twin1 = fx.add(row("twin", "ACGTACGTAC"));
    const SequencePtr twin2 = fx.add(row("twin", "ACG", 4)); // columns 5..7
    const BoxDicPtr b = fx.box(a, 2, 6, "c");
    fx.open({b});
    EXPECT_EQ(fx.sheet.gTag(), 0);
    // The argument is a row index. A lookup by name would stop at twin1, so reaching twin2 shows
    // that the index decides.
    EXPECT_TRUE(fx.sheet.comboBoxSelectionDidChange(2));
    EXPECT_EQ(b->Sequence, twin2);
    // The box held columns 2..6 and the new row covers 5..7, so the overlap 5..6 remains. Those
    // are the row's first two residues, "AC".
    EXPECT_EQ(std::make_pair(b->charNo, b->charNo2), std::make_pair(qint64(5), qint64(6))); // clamped
    EXPECT_EQ(fx.sheet.gTag(), 2);
    EXPECT_EQ(fx.sheet._drawBoxWindow().residues, QStringLiteral("AC"));
    EXPECT_EQ(fx.steps(), 1);
    fx.sheet.comboBoxSelectionDidChange(2); // the same row: nothing
    EXPECT_EQ(fx.steps(), 1);
    EXPECT_TRUE(fx.sheet.comboBoxSelectionDidChange(1));
    EXPECT_EQ(b->Sequence, twin1);
    fx.doc->myUndo();
    fx.doc->myUndo();
    // Two moves need two undos. The comparison is with the row now in the document's array, so the
    // restored box must point at that very object.
    EXPECT_EQ(fx.dic().gBoxArray[0]->Sequence, fx.dic().gSequenceArray[0]);

    // Closed, the combo box does nothing.
    SheetFixture closed;
    const SequencePtr x = closed.add(row("x", "ACGT"));
    closed.add(row("y", "ACGT"));
    const BoxDicPtr bx = closed.box(x, 1, 3);
    closed.open({bx});
    closed.sheet.endBoxWindow(false, QString());
    closed.sheet.comboBoxSelectionDidChange(1);
    EXPECT_EQ(bx->Sequence, x);
}

TEST(BoxSheet, MovingOffTheNewRowRemovesTheBox) {
    SheetFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGTACGTACGT"));
    fx.add(row("short", "ACG")); // columns 1..3
    const BoxDicPtr b = fx.box(a, 8, 12);
    fx.open({b});
    // Columns 8..12 share nothing with 1..3, so clamping would leave an empty range. The box is
    // removed instead, and false reports that none is left to show.
    EXPECT_FALSE(fx.sheet.comboBoxSelectionDidChange(1));
    EXPECT_TRUE(fx.dic().gBoxArray.empty());
    // The removal is an undo step like a successful move, so the box comes back.
    fx.doc->myUndo();
    EXPECT_EQ(fx.dic().gBoxArray.size(), 1u);
}
