#include "document/MyDocument.h"
#include "views/MyViewMouse.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace alxtest;

namespace {

using Range = std::pair<qint64, qint64>;

// A document, its view laid out on it with fixed metrics, and the mouse of the view.
struct MouseFixture {
    PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    FixedTextMetrics metrics{7.0, 14.0};
    MyView view{&metrics};
    MyViewMouse mouse{view};

    MouseFixture() {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        view.setMyDocument(doc.get());
        doc->setEditFinisher([this] { view.finishEdit(); });
    }
    FactorDic& dic() { return doc->factorDic(); }
    SequencePtr add(const SequencePtr& s) {
        dic().gSequenceArray.push_back(s);
        dic().gSuperSeqArray.push_back(s);
        return s;
    }
    void layout() {
        view.setFactorDic(doc->sharedFactorDic());
        view.makeBOXs();
    }
    // A point in the cell of a row's column; frac is how far across the cell.
    QPointF at(const SequencePtr& s, qint64 column, double frac = 0.75) const {
        return QPointF(double(view._getXofCharNo(column)) + frac * view.gCharSpace,
                       double(view._getYatOtherBoxOf(s.get(), column, 0)) + double(view.gLineHeight) / 2);
    }
    QPointF name(const SequencePtr& s) const {
        return QPointF(double(view.gHMargin) + 1, double(view._getYatOtherBoxOf(s.get(), s->gFrontSpace() + 1, 0)) + 3);
    }
    void click(QPointF p, quint32 flags = 0) {
        mouse.mouseDown({p, flags, 1});
        mouse.mouseUp({p, flags, 1});
    }
    void doubleClick(QPointF p, quint32 flags = 0) {
        click(p, flags);
        mouse.mouseDown({p, flags, 2});
        mouse.mouseUp({p, flags, 1});
    }
    void drag(QPointF from, QPointF to, quint32 flags = 0) {
        mouse.mouseDown({from, flags, 1});
        mouse.mouseDragged({to, flags, 1});
        mouse.mouseUp({to, flags, 1});
    }
    std::vector<Range> rangesOf(const SequencePtr& s) {
        std::vector<Range> out;
        for (const SelectionDicPtr& r : dic().gSelectedDicArray)
            if (r->Sequence == s) out.emplace_back(r->charNo, r->charNo2);
        std::sort(out.begin(), out.end());
        return out;
    }
    void select(const SequencePtr& s, qint64 a, qint64 b) {
        dic().gSelectedDicArray.push_back(record<SelectionDic>(s, a, b));
    }
    bool untouched() const { return doc->undoCount() == 0 && !doc->isDocumentEdited(); }
};

} // namespace

// A drag selects a range of the anchor's row, ordered and fitted to its residues.
TEST(MouseSelection, DragFitsTheRangeToTheAnchorRow) {
    struct Case {
        const char* what;
        qint64 from, to;
        bool toOtherRow;
        std::vector<Range> expected;
    };
    const std::vector<Case> cases = {
        {"backwards", 30, 20, false, {{20, 30}}},
        {"from the front space", 5, 20, false, {{11, 20}}},
        {"past the last residue", 30, 45, false, {{30, 40}}},
        {"onto another row", 20, 25, true, {{20, 25}}},
        {"within the front space", 2, 8, false, {}},
    };
    for (const Case& c : cases) {
        MouseFixture fx;
        const SequencePtr a = fx.add(row("a", residues(100).constData()));
        const SequencePtr b = fx.add(row("b", residues(30).constData(), 10)); // columns 11..40
        fx.layout();
        fx.drag(fx.at(b, c.from), fx.at(c.toOtherRow ? a : b, c.to));
        EXPECT_EQ(fx.rangesOf(b), c.expected) << c.what;
        EXPECT_TRUE(fx.rangesOf(a).empty()) << c.what;
        EXPECT_FALSE(fx.view.gSelectedDicComplete) << c.what;
        EXPECT_TRUE(fx.untouched()) << c.what << ": a selection is no edit";
    }
}

// While dragging, the pending record and the shown selection follow the mouse; the release commits once.
TEST(MouseSelection, DragShowsThePendingRecordUntilTheRelease) {
    MouseFixture fx;
    const SequencePtr a = fx.add(row("a", residues(60).constData()));
    fx.layout();
    fx.select(a, 50, 55);
    fx.mouse.mouseDown({fx.at(a, 10), 0, 1});
    fx.mouse.mouseDragged({fx.at(a, 14), 0, 1});
    fx.mouse.mouseDragged({fx.at(a, 18), 0, 1});
    EXPECT_TRUE(fx.view.gSelectedDicComplete);
    EXPECT_EQ(fx.view.gSelectedDic.charNo, 10);
    EXPECT_EQ(fx.view.gSelectedDic.charNo2, 18);
    EXPECT_EQ(fx.rangesOf(a), (std::vector<Range>{{10, 18}})) << "a plain drag replaces the selections";
    EXPECT_EQ(fx.view.statusTextAt(fx.at(a, 18)), QStringLiteral("10~18 (9):a"));
    fx.mouse.mouseUp({fx.at(a, 18), 0, 1});
    EXPECT_EQ(fx.rangesOf(a), (std::vector<Range>{{10, 18}}));
    EXPECT_FALSE(fx.view.bCursor);
}

// An option or command drag toggles its range against the row's selections.
TEST(MouseSelection, ModifierDragTogglesAgainstTheSelections) {
    struct Case {
        std::vector<Range> before;
        Range drag;
        quint32 flags;
        std::vector<Range> expected;
    };
    const std::vector<Case> cases = {
        {{{10, 20}}, {15, 25}, AlternateKeyMask, {{10, 14}, {21, 25}}},
        {{{10, 20}}, {5, 15}, CommandKeyMask, {{5, 9}, {16, 20}}},
        {{{10, 20}}, {10, 20}, AlternateKeyMask, {}},
        {{{10, 20}}, {10, 15}, CommandKeyMask, {{16, 20}}},
        {{{10, 20}}, {15, 20}, CommandKeyMask, {{10, 14}}},
        {{{10, 20}}, {5, 25}, CommandKeyMask, {{5, 9}, {21, 25}}},
        {{{10, 20}}, {12, 18}, CommandKeyMask, {{10, 11}, {19, 20}}},
        {{{10, 20}}, {30, 35}, CommandKeyMask, {{10, 20}, {30, 35}}},
        {{{10, 20}}, {15, 25}, 0, {{15, 25}}},
        // Touching ranges stay two records; the new range covers both ends and nothing is left of it.
        {{{3, 19}, {20, 30}}, {5, 25}, CommandKeyMask, {{3, 4}, {26, 30}}},
    };
    for (const Case& c : cases) {
        MouseFixture fx;
        const SequencePtr a = fx.add(row("a", residues(45).constData()));
        const SequencePtr other = fx.add(row("o", residues(45).constData()));
        fx.layout();
        for (const Range& r : c.before)
            fx.select(a, r.first, r.second);
        fx.select(other, 1, 40);
        fx.drag(fx.at(a, c.drag.first), fx.at(a, c.drag.second), c.flags);
        EXPECT_EQ(fx.rangesOf(a), c.expected) << c.drag.first << ".." << c.drag.second << " flags " << c.flags;
        for (const SelectionDicPtr& r : fx.dic().gSelectedDicArray)
            EXPECT_LE(r->charNo, r->charNo2) << "no record comes out inverted";
        EXPECT_EQ(fx.rangesOf(other).size(), c.flags ? 1u : 0u) << "other rows' selections stay unless replaced";
    }
}

// Command-shift drags select the same columns in every row that has residues there.
TEST(MouseSelection, CommandShiftDragSelectsTheColumnsOfAllRows) {
    MouseFixture fx;
    const SequencePtr a = fx.add(row("a", residues(100).constData()));
    const SequencePtr b = fx.add(row("b", residues(30).constData(), 10)); // 11..40
    const SequencePtr c = fx.add(row("c", residues(20).constData(), 60)); // 61..80
    const SequencePtr d = fx.add(row("d", residues(26).constData(), 44)); // 45..70
    fx.layout();
    const quint32 cs = CommandKeyMask | ShiftKeyMask;
    fx.mouse.mouseDown({fx.at(a, 40), cs, 1});
    fx.mouse.mouseDragged({fx.at(a, 60), cs, 1});
    EXPECT_EQ(fx.dic().gSelectedDicArray.size(), 3u) << "shown while dragging";
    fx.mouse.mouseUp({fx.at(a, 60), cs, 1});
    EXPECT_EQ(fx.rangesOf(a), (std::vector<Range>{{40, 60}}));
    EXPECT_EQ(fx.rangesOf(b), (std::vector<Range>{{40, 40}}));
    EXPECT_TRUE(fx.rangesOf(c).empty());
    EXPECT_EQ(fx.rangesOf(d), (std::vector<Range>{{45, 60}}));
    EXPECT_EQ(fx.dic().gSelectedDicArray.size(), 3u);
    EXPECT_TRUE(fx.view.gbCommandShift);
    EXPECT_EQ(fx.view.gCSCharNo, 40);
    EXPECT_EQ(fx.view.gCSCharNo2, 60);
    // Any other release clears the mark of a whole-column selection.
    fx.click(fx.at(a, 5));
    EXPECT_FALSE(fx.view.gbCommandShift);
    EXPECT_TRUE(fx.untouched());
}

// A double-click selects the gap-free run around the residue, takes no undo step and changes nothing.
TEST(MouseSelection, DoubleClickSelectsTheGapFreeRun) {
    const std::vector<std::pair<qint64, std::vector<Range>>> cases = {
        {4, {{4, 6}}}, {5, {{4, 6}}}, {6, {{4, 6}}}, {1, {{1, 2}}}, {2, {{1, 2}}},
        {3, {{3, 3}}}, {7, {{7, 7}}}, {8, {{8, 8}}}, {12, {}},
    };
    for (const auto& [column, expected] : cases) {
        MouseFixture fx;
        const SequencePtr a = fx.add(row("a", "AC-GTT-A"));
        fx.add(row("long", residues(20).constData()));
        fx.layout();
        const QByteArray before = a->gSequence();
        fx.doubleClick(fx.at(a, column));
        EXPECT_EQ(fx.rangesOf(a), expected) << "column " << column;
        EXPECT_EQ(a->gSequence(), before);
        EXPECT_TRUE(fx.untouched()) << "column " << column;
    }
}

// Clicks on names: a plain click selects the name alone, shift toggles the whole row, a double-click
// asks for the rename sheet and changes nothing.
TEST(MouseSelection, NameClicks) {
    MouseFixture fx;
    const SequencePtr a = fx.add(row("a", residues(30).constData(), 5));
    const SequencePtr b = fx.add(row("b", residues(30).constData()));
    fx.layout();
    std::vector<SequencePtr> renamed;
    fx.mouse.nameInput = [&](const SequencePtr& s) { renamed.push_back(s); };

    fx.select(b, 3, 4);
    b->setNameSelected(true);
    fx.click(fx.name(a));
    EXPECT_EQ(fx.rangesOf(a), (std::vector<Range>{{0, 0}}));
    EXPECT_TRUE(fx.rangesOf(b).empty());
    EXPECT_TRUE(a->bNameSelected());
    EXPECT_FALSE(b->bNameSelected());

    fx.select(b, 3, 4);
    fx.select(b, 8, 9);
    fx.click(fx.name(b), ShiftKeyMask);
    EXPECT_TRUE(fx.rangesOf(b).empty()) << "a row with selections loses them all";
    EXPECT_TRUE(fx.rangesOf(a).empty()) << "shift-clicks drop the name records";
    EXPECT_FALSE(a->bNameSelected());
    fx.click(fx.name(a), ShiftKeyMask);
    EXPECT_EQ(fx.rangesOf(a), (std::vector<Range>{{6, 35}})) << "a row without selections is selected whole";

    const QString name = b->gSequenceName();
    fx.doubleClick(fx.name(b));
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0], b);
    EXPECT_EQ(b->gSequenceName(), name);
    EXPECT_TRUE(fx.untouched());
}

// A click puts the cursor before the residue when it lies in the cell's left half, after it otherwise.
TEST(MouseSelection, ClickPlacesTheCursorByTheCellHalf) {
    const std::vector<std::tuple<qint64, double, qint64>> cases = {
        {5, 0.2, 4}, {5, 0.8, 5}, {1, 0.2, 0}, {1, 0.8, 1}, {51, 0.2, 50}, {51, 0.8, 51}, {60, 0.8, 60},
    };
    for (const auto& [column, frac, after] : cases) {
        MouseFixture fx;
        const SequencePtr a = fx.add(row("a", residues(60).constData()));
        fx.add(row("b", residues(60).constData()));
        fx.layout();
        fx.select(a, 2, 3);
        fx.click(fx.at(a, column, frac));
        EXPECT_TRUE(fx.view.bCursor);
        qint64 n = -1;
        EXPECT_EQ(fx.view.getSeqAndNumber(fx.view.gCursorPoint, &n), a);
        EXPECT_EQ(n, after) << "column " << column << " at " << frac;
        EXPECT_TRUE(fx.dic().gSelectedDicArray.empty());
        EXPECT_TRUE(fx.untouched());
    }
}

// Control-clicks ask for the renumbering sheet: of the row, or of all rows with shift.
TEST(MouseSelection, ControlClicksRequestRenumbering) {
    MouseFixture fx;
    const SequencePtr a = fx.add(row("a", residues(30).constData(), 5));
    fx.layout();
    std::vector<std::pair<SequencePtr, qint64>> asked;
    fx.mouse.numSetWindow = [&](const SequencePtr& s, qint64 n) { asked.emplace_back(s, n); };
    fx.click(fx.at(a, 12), ControlKeyMask);
    fx.click(fx.at(a, 20), ControlKeyMask | ShiftKeyMask);
    fx.click(fx.at(a, 3), ControlKeyMask); // front space
    fx.click(fx.name(a), ControlKeyMask);  // name
    fx.click(fx.at(a, 14), ShiftKeyMask);  // shift alone: a one-column drag
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(a, qint64(12)));
    EXPECT_EQ(asked[1], std::make_pair(SequencePtr(), qint64(20)));
    EXPECT_FALSE(fx.view.bCursor);
    EXPECT_TRUE(fx.untouched());
}

// A command-click inserts an empty column after the clicked one: rows holding it get a gap, rows
// starting after it move right; records move with their residues, numbers stay; one undo step.
TEST(MouseSelection, CommandClickInsertsAnEmptyColumn) {
    MouseFixture fx;
    const SequencePtr a = fx.add(row("a", "ACGTACGTAC", 0, -5)); // 1..10, column 6 numbered 1
    const SequencePtr b = fx.add(row("b", "TTTT", 6));           // 7..10
    const SequencePtr c = fx.add(row("c", "GG", 1));             // 2..3
    fx.layout();
    auto box = record<BoxDic>(a, 5, 8);
    fx.dic().gBoxArray.push_back(box);
    fx.select(b, 8, 9);
    const qint64 numberBefore = a->ResidueNumber(6, true);
    fx.click(fx.at(a, 4), CommandKeyMask);
    EXPECT_EQ(a->gSequence(), QByteArray("ACGT-ACGTAC"));
    EXPECT_EQ(b->gFrontSpace(), 7);
    EXPECT_EQ(b->gSequence(), QByteArray("TTTT"));
    EXPECT_EQ(c->gFrontSpace(), 1);
    EXPECT_EQ(c->gSequence(), QByteArray("GG"));
    EXPECT_EQ(box->charNo, 6);
    EXPECT_EQ(box->charNo2, 9);
    EXPECT_EQ(fx.rangesOf(b), (std::vector<Range>{{9, 10}}));
    EXPECT_EQ(a->ResidueNumber(7, true), numberBefore) << "the residue that was number 1 still is";
    EXPECT_EQ(fx.doc->undoCount(), 1);
    EXPECT_TRUE(fx.doc->isDocumentEdited());
    ASSERT_TRUE(fx.doc->myUndo());
    EXPECT_EQ(fx.dic().gSequenceArray[0]->gSequence(), QByteArray("ACGTACGTAC"));
    EXPECT_EQ(fx.dic().gSequenceArray[1]->gFrontSpace(), 6);
}

// A command-click on a name or off every row puts the empty column before column 1.
TEST(MouseSelection, CommandClickOffTheResiduesMovesEveryRowRight) {
    for (bool onName : {true, false}) {
        MouseFixture fx;
        const SequencePtr a = fx.add(row("a", "ACGT"));
        const SequencePtr b = fx.add(row("b", "GG", 3));
        fx.layout();
        const QPointF p = onName ? fx.name(a) : QPointF(1, 1);
        fx.click(p, CommandKeyMask);
        EXPECT_EQ(a->gFrontSpace(), 1) << onName;
        EXPECT_EQ(b->gFrontSpace(), 4) << onName;
        EXPECT_EQ(a->gSequence(), QByteArray("ACGT"));
        EXPECT_EQ(a->gStartNumber(), 0) << "moving a row keeps its numbers";
        EXPECT_EQ(fx.doc->undoCount(), 1) << onName;
    }
}

// Right-locked (caps lock with the setting on): the part left of the new column moves left; the
// alert comes before the first such edit only.
TEST(MouseSelection, RightLockedCommandClick) {
    MouseFixture fx;
    fx.dic().bUseCapsLock = true;
    const SequencePtr a = fx.add(row("a", "ACGTACGTAC", 5)); // 6..15
    const SequencePtr b = fx.add(row("b", "GG", 2));         // 3..4
    const SequencePtr c = fx.add(row("c", "TT", 20));        // 21..22
    fx.layout();
    QStringList alerts;
    fx.mouse.alert = [&](const QString& key) { alerts << key; };
    const quint32 flags = CommandKeyMask | AlphaShiftKeyMask;
    fx.click(fx.at(a, 10), flags);
    EXPECT_EQ(a->gSequence(), QByteArray("ACGTA-CGTAC"));
    EXPECT_EQ(a->gFrontSpace(), 4) << "the residue after the new column stays in column 11";
    EXPECT_EQ(b->gFrontSpace(), 1);
    EXPECT_EQ(c->gFrontSpace(), 20);
    fx.click(fx.at(a, 12), flags);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("CapsLockAlert")});
    EXPECT_EQ(fx.doc->undoCount(), 2);
}

// In BOX mode a drag makes a box with the default comment, sorted shorter first, as one undo step;
// a click makes nothing, a double-click asks for the box sheet of the boxes under it.
TEST(MouseSelection, BoxModeDragMakesABox) {
    MouseFixture fx;
    fx.dic().gTheMode = TheModeBox;
    const SequencePtr a = fx.add(row("a", residues(40).constData()));
    const SequencePtr b = fx.add(row("b", residues(40).constData()));
    fx.layout();
    const BoxDicPtr longBox = record<BoxDic>(b, 1, 30);
    fx.dic().gBoxArray.push_back(longBox);
    fx.click(fx.at(a, 5));
    EXPECT_EQ(fx.doc->undoCount(), 0);
    EXPECT_FALSE(fx.view.bCursor);

    fx.drag(fx.at(a, 20), fx.at(a, 12));
    ASSERT_EQ(fx.dic().gBoxArray.size(), 2u);
    const BoxDicPtr made = fx.dic().gBoxArray[0];
    EXPECT_EQ(made->Sequence, a);
    EXPECT_EQ(made->charNo, 12);
    EXPECT_EQ(made->charNo2, 20);
    EXPECT_EQ(made->Comment, std::optional<QString>(QStringLiteral("Comment")));
    EXPECT_FALSE(made->Property.has_value());
    EXPECT_EQ(fx.dic().gBoxArray[1], longBox);
    EXPECT_EQ(fx.doc->undoCount(), 1);
    EXPECT_FALSE(fx.view.gSelectedDicComplete);

    std::vector<BoxDicArray> asked;
    fx.mouse.showBoxWindow = [&](const SequenceArray& rows, const BoxDicArray& boxes) {
        EXPECT_EQ(rows.size(), 2u);
        asked.push_back(boxes);
    };
    fx.doubleClick(fx.at(b, 15));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].size(), 2u) << "boxes of any row covering the column";
    EXPECT_EQ(fx.doc->undoCount(), 1);
    ASSERT_TRUE(fx.doc->myUndo());
    EXPECT_EQ(fx.dic().gBoxArray.size(), 1u);
}
