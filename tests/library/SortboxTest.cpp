/*
 * Tests Sortbox, which keeps a root of groups: All items comes first, then plain groups that hold
 * some of its items and logic groups computed from others. Changes return an alert or nothing, and
 * nothing means that they went through. Item calls work on the current group, and a new group
 * becomes current at once, so tests call setCurrentGroup(0) before they use rows of All. A change
 * stores a snapshot of the root first, which myUndo and myRedo use.
 */
#include "library/Sortbox.h"

#include "support/LibraryFixtures.h"

#include <gtest/gtest.h>

using alxtest::fill;
using alxtest::names;

namespace {

// The residues are the same in each row, so only the name and the object tell rows apart.
SequencePtr row(const char* name) {
    auto s = std::make_shared<Sequence>();
    s->gSequenceName() = QString::fromLatin1(name);
    s->gSequence() = "ACGT";
    return s;
}

} // namespace

TEST(Sortbox, AdoptsARootAndMendsItsMemo) {
    Sortbox box;
    auto root = LibraryDic::makeRoot(QStringLiteral("All items"));
    root->Array.push_back(LibraryDic::makeGroup(QStringLiteral("g1")));
    root->Array.push_back(LibraryDic::makeGroup(QStringLiteral("g2")));
    // The root holds three groups, All items from makeRoot and then g1 and g2. rootMemo is the
    // position of the current one, so 7 is out of range and adopting the root sets it to 0, while
    // 2 below picks g2.
    root->rootMemo = 7;
    box.setgRootDic(root);
    EXPECT_EQ(box.gRootDic(), root) << "the root itself, no copy";
    EXPECT_EQ(root->rootMemo, 0);
    EXPECT_EQ(box.gCurrentDic(), root->Array[0]);
    root->rootMemo = 2;
    box.setgRootDic(root);
    EXPECT_EQ(box.gCurrentDic()->Name, QStringLiteral("g2"));
    // A null root is ignored and the present one stays.
    box.setgRootDic(nullptr);
    EXPECT_EQ(box.gRootDic(), root);
}

TEST(Sortbox, UndoCountersAndRedo) {
    Sortbox box;
    int changed = 0;
    box.documentChanged = [&changed] { ++changed; };
    // A new box has no snapshot, so there is nothing to undo.
    EXPECT_FALSE(box.myUndo());
    ASSERT_FALSE(box.addItem(QStringLiteral("p"), QStringLiteral("x"), QString()));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(box.gUndoCounter(), 0);
    // The one entry is the state before the change, without p.
    EXPECT_EQ(box.gRootDicArray().size(), 1u);

    EXPECT_TRUE(box.myUndo());
    EXPECT_EQ(box.gUndoCounter(), -1);
    // The undone state is stored as well, since redo needs it to bring p back.
    EXPECT_EQ(box.gRootDicArray().size(), 2u) << "the state before the change and the state undone";
    EXPECT_TRUE(box.gItemDicArray().empty());
    EXPECT_FALSE(box.myUndo());

    EXPECT_TRUE(box.myRedo());
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("p"));
    EXPECT_EQ(box.gUndoCounter(), 0);
    EXPECT_FALSE(box.myRedo());

    // A change right after an undo drops both entries, then keeps its own.
    box.myUndo();
    ASSERT_FALSE(box.addItem(QStringLiteral("q"), QStringLiteral("x"), QString()));
    EXPECT_EQ(box.gRootDicArray().size(), 1u);
    EXPECT_EQ(box.gUndoCounter(), 0);
    // The entry left is the state before q was added: All without items. The state with p is gone,
    // so redo has nothing to return to.
    EXPECT_TRUE(box.gRootDicArray()[0]->Array[0]->Array.empty());
    EXPECT_FALSE(box.canRedo());
}

TEST(Sortbox, UndoKeepsTheDocumentsRows) {
    Sortbox box;
    box.setMode(Sortbox::SequenceMode);
    const SequencePtr a = row("a"), b = row("b");
    // The first list holds the rows as shown and in their order, the second the rows of the whole
    // document.
    box.setDicArray({a, b}, {a, b});
    box.sortByColumn(Sortbox::ItemTable, QStringLiteral("Name"), false); // not in mode 2
    box.setMode(Sortbox::LibraryMode);
    box.sortByColumn(Sortbox::ItemTable, QStringLiteral("Name"), false);
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("b,a")) << "the first click sorts descending";
    ASSERT_TRUE(box.myUndo());
    // One undo reaches the original order, which shows that the sort call made in SequenceMode
    // changed nothing.
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a,b"));
    // Pointers are compared because an item belongs to a row object, not to a name: a renamed row
    // keeps its item, so an item with a copied row would lose its link to the document.
    EXPECT_EQ(box.gItemDicArray()[0]->Sequence, a) << "restored items name the document's own rows";
    EXPECT_EQ(box.gItemDicArray()[1]->Sequence, b);
}

TEST(Sortbox, SynchronisesWithTheDocument) {
    Sortbox box;
    box.setMode(Sortbox::SequenceMode);
    const SequencePtr a = row("a"), b = row("b"), c = row("c"), d = row("d");
    c->gSequenceDic().date = QStringLiteral("2024-01-02");
    box.setDicArray({a, b}, {a, b, c});
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a,b,c"));
    // c is in the document but not among the shown rows, so its item says NO; its memo comes from
    // the date of the row.
    EXPECT_EQ(box.gItemDicArray()[2]->Contents, QStringLiteral("NO"));
    EXPECT_EQ(box.gItemDicArray()[2]->Memo, QStringLiteral("2024-01-02"));

    // Hidden items keep their slots while the shown ones take the document's order; a renamed row's
    // item takes the new name; a row new to the library lands in the current group as shown.
    box.gItemDicArray()[1]->Contents = QStringLiteral("NO");  // [a, b(NO), c(NO)]
    box.gItemDicArray()[2]->Contents = QStringLiteral("YES"); // [a, b(NO), c]
    c->gSequenceName() = QStringLiteral("c2");
    // Slots 0 and 2 are the shown ones and take c and a in the new order, b stays in slot 1, and
    // d, which had no item, goes to the end.
    box.setDicArray({c, a, d}, {a, b, c, d});
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("c2,b,a,d"));
    EXPECT_EQ(box.gItemDicArray()[3]->Contents, QStringLiteral("YES"));

    // A new row goes into a plain current group and into All.
    ASSERT_FALSE(box.addGroup(QStringLiteral("g"), QString()));
    const SequencePtr e = row("e");
    box.setDicArray({e}, {a, b, c, d, e});
    EXPECT_EQ(names(box.gCurrentDic()->Array), QStringLiteral("e"));
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("c2,b,a,d,e"));

    // Items whose row left the document leave every group.
    box.setDicArray({}, {a, b, c, d});
    EXPECT_TRUE(box.gCurrentDic()->Array.empty());
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("c2,b,a,d"));

    // A shown row whose item says "NO" with every later slot "NO": the item goes to the end.
    box.setCurrentGroup(0);
    box.allYesOrNo(false);
    // All slots say NO, so none is free to take b, and b moves from slot 1 behind d.
    box.setDicArray({b}, {a, b, c, d});
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("c2,a,d,b"));
}

TEST(Sortbox, PasteSplitsLinesOfEveryEnding) {
    struct Case {
        const char* text;
        const char* names;
        const char* memos;
        bool flawed, duplicate;
    };
    // A line needs a name and contents; the fields after them are joined into the memo and empty
    // ones are skipped, so m1, an empty field and m2 give "m1, m2". The line with only b has no
    // name and is dropped with an alert. Duplicates go by name and contents, and the first line
    // wins: of the memos m and n, m stays.
    const Case cases[] = {
        {"P\tx\r\tb\rQ\tz\tm1\t\tm2", "P,Q", "|m1, m2", true, false},
        {"P\tx\nQ\tz", "P,Q", "|", false, false},
        {"P\tx\r\nQ\tz\r\n", "P,Q", "|", false, false},
        {"P\tx\nP\tx", "P", "", false, true},
        {"P\tx\tm\nP\tx\tn", "P", "m", false, true},
        {"only", "", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Sortbox box;
        const auto alerts = box.pasteItems(QString::fromLatin1(c.text));
        EXPECT_EQ(names(box.gItemDicArray()), QLatin1String(c.names));
        QStringList memos;
        for (const auto& r : box.gItemDicArray())
            memos << r->Memo.value_or(QString());
        EXPECT_EQ(memos.join(QLatin1Char('|')), QLatin1String(c.memos));
        bool flawed = false, duplicate = false;
        // One paste can return several alerts, so both flags are gathered before they are
        // compared.
        for (const auto& a : alerts) {
            flawed |= a.key == QLatin1String("nilIgnored");
            duplicate |= a.key == QLatin1String("Duplicate");
        }
        EXPECT_EQ(flawed, c.flawed);
        EXPECT_EQ(duplicate, c.duplicate);
        EXPECT_EQ(box.gAllDic()->Contents, QStringLiteral("%1 items").arg(box.gItemDicArray().size()));
    }
}

TEST(Sortbox, TypedItemsAndGroups) {
    Sortbox box;
    EXPECT_EQ(box.addItem(QString(), QStringLiteral("x"), QString())->key, QStringLiteral("Input!nil"));
    EXPECT_FALSE(box.addItem(QStringLiteral("P"), QStringLiteral("x"), QStringLiteral("m")));
    // The memo differs from the first P, but name and contents alone decide.
    const auto dup = box.addItem(QStringLiteral("P"), QStringLiteral("x"), QString());
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->text,
              QStringLiteral("There is the item, which is contained by All items. Duplicated item was ignored."));
    EXPECT_EQ(box.addGroup(QString(), QString())->key, QStringLiteral("Name!nil"));
    EXPECT_FALSE(box.addGroup(QStringLiteral("G"), QString()));
    EXPECT_EQ(box.addGroup(QStringLiteral("G"), QString())->key, QStringLiteral("Duplicate2"));
    // G is current since it was added, and it is empty; the root counts its groups, here All items
    // and G.
    EXPECT_EQ(box.gCurrentDic()->Contents, QStringLiteral("0 items"));
    EXPECT_EQ(box.gRootDic()->Contents, QStringLiteral("2 items"));
    // An item typed into a group goes into All too, unless All holds its duplicate.
    EXPECT_FALSE(box.addItem(QStringLiteral("Q"), QStringLiteral("y"), QString()));
    EXPECT_EQ(names(box.gCurrentDic()->Array), QStringLiteral("Q"));
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("P,Q"));
}

TEST(Sortbox, EditsAreChecked) {
    Sortbox box;
    fill(box, "ab");
    ASSERT_FALSE(box.addGroup(QStringLiteral("G"), QString()));
    ASSERT_FALSE(box.addGroup(QStringLiteral("H"), QString()));
    // H became current when it was added. Without this line, row 0 would be looked up in an empty
    // group.
    box.setCurrentGroup(0);
    EXPECT_EQ(box.setObjectValue(Sortbox::ItemTable, 0, QStringLiteral("Name"), QString())->key,
              QStringLiteral("Input!nil"));
    EXPECT_EQ(box.setObjectValue(Sortbox::ItemTable, 0, QStringLiteral("Name"), QStringLiteral("b"))->key,
              QStringLiteral("Duplicate"));
    // A memo may be emptied, unlike a name.
    EXPECT_FALSE(box.setObjectValue(Sortbox::ItemTable, 0, QStringLiteral("Memo"), QString()));
    EXPECT_FALSE(box.setObjectValue(Sortbox::ItemTable, 0, QStringLiteral("Name"), QStringLiteral("a2")));
    EXPECT_EQ(box.gItemDicArray()[0]->Name, QStringLiteral("a2"));
    // A group's new name is checked against the groups, not the items.
    EXPECT_FALSE(box.setObjectValue(Sortbox::GroupTable, 1, QStringLiteral("Name"), QStringLiteral("b")));
    EXPECT_EQ(box.setObjectValue(Sortbox::GroupTable, 1, QStringLiteral("Name"), QStringLiteral("H"))->key,
              QStringLiteral("Duplicate2"));
    // The refused name H left the earlier one in place.
    EXPECT_EQ(box.gGroupDicArray()[1]->Name, QStringLiteral("b"));
}

TEST(Sortbox, DropsBetweenRows) {
    struct Case {
        std::vector<qsizetype> rows;
        qsizetype at;
        const char* order;
        std::pair<qsizetype, qsizetype> selected;
    };
    // The target row is counted before the dragged rows are taken out, so each dragged row above
    // it lowers it by one. Rows 0 to 2 dropped at 5 land at 5 - 3 = 2, and rows 0 and 5 dropped at
    // 3 land together at 3 - 1 = 2. The selected pair is the first row and the number of rows.
    const Case cases[] = {
        {{0, 1, 2}, 5, "d,e,a,b,c,f", {2, 3}},
        {{0, 5}, 3, "b,c,a,f,d,e", {2, 2}},
        {{4, 5}, 0, "e,f,a,b,c,d", {0, 2}},
        {{2}, 6, "a,b,d,e,f,c", {5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Sortbox box;
        fill(box);
        std::pair<qsizetype, qsizetype> selected;
        EXPECT_FALSE(box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, c.rows, c.at, false, &selected));
        EXPECT_EQ(names(box.gItemDicArray()), QLatin1String(c.order));
        EXPECT_EQ(selected, c.selected);
    }
}

TEST(Sortbox, DropMovesTheDraggedTwinItself) {
    Sortbox box;
    fill(box, "ab");
    // Two fully equal records: the dragged one moves, its twin stays.
    const auto twin = std::make_shared<LibraryDic>(*box.gItemDicArray()[0]);
    box.gItemDicArray().push_back(twin); // [a, b, a']
    ASSERT_FALSE(box.acceptDrop(Sortbox::ItemTable, Sortbox::ItemTable, {2}, 1, false));
    // The names read a, a, b whichever twin moved, so the pointer decides.
    EXPECT_EQ(box.gItemDicArray()[1], twin);
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a,a,b"));
}

TEST(Sortbox, DropValidation) {
    Sortbox box;
    fill(box, "abc");
    ASSERT_FALSE(box.addGroup(QStringLiteral("G"), QString()));
    // myLogic takes its positions from this list, so it has to be set before closeWindow: 0 is All
    // and 1 is G. The box adds the finished group itself, which makes three.
    box.myLogic().setGroups(box.gGroupDicArray());
    ASSERT_TRUE(box.myLogic().closeWindow(QStringLiteral("L"), QString(), 0, Logic::AND, 1).isEmpty());
    ASSERT_EQ(box.gGroupDicArray().size(), 3u);
    struct Case {
        Sortbox::Table source, target;
        qsizetype row;
        bool onRow, accepted;
    };
    // For the group table, row 1 is G and row 2 is the logic group L. A logic group has computed
    // contents and takes no items.
    const Case cases[] = {
        {Sortbox::ItemTable, Sortbox::ItemTable, 1, false, true},    // reorder items
        {Sortbox::ItemTable, Sortbox::ItemTable, 1, true, false},    // onto an item
        {Sortbox::GroupTable, Sortbox::ItemTable, 1, false, false},  // groups into the item table
        {Sortbox::ItemTable, Sortbox::GroupTable, 1, true, true},    // items into a group
        {Sortbox::ItemTable, Sortbox::GroupTable, 2, true, false},   // onto a logic group
        {Sortbox::ItemTable, Sortbox::GroupTable, 1, false, false},  // items between groups
        {Sortbox::GroupTable, Sortbox::GroupTable, 1, false, true},  // reorder groups
        {Sortbox::GroupTable, Sortbox::GroupTable, 0, false, false}, // above All
        {Sortbox::GroupTable, Sortbox::GroupTable, 1, true, false},  // a group onto a group
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.validateDrop(c.source, c.target, c.row, c.onRow), c.accepted)
            << c.source << " " << c.target << " " << c.row << " " << c.onRow;
    // One row that may not move is enough to refuse the whole selection.
    EXPECT_FALSE(box.canDrag(Sortbox::GroupTable, {0, 1})) << "All never moves";
    EXPECT_TRUE(box.canDrag(Sortbox::GroupTable, {1}));

    // Items dropped onto a group: the group gets them at its end, once.
    box.setCurrentGroup(0);
    // Rows 0 and 2 are read from the current group, All, and so mean a and c.
    EXPECT_FALSE(box.acceptDrop(Sortbox::ItemTable, Sortbox::GroupTable, {0, 2}, 1, true));
    EXPECT_EQ(names(box.gGroupDicArray()[1]->Array), QStringLiteral("a,c"));
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("a,b,c")) << "a copy, All keeps its items";
    const auto again = box.acceptDrop(Sortbox::ItemTable, Sortbox::GroupTable, {0}, 1, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->key, QStringLiteral("Duplicate"));
    // The alert does not mean that nothing happened: a was already in G and moved to its end, so
    // the group still has two items.
    EXPECT_EQ(names(box.gGroupDicArray()[1]->Array), QStringLiteral("c,a"));
    EXPECT_EQ(box.gGroupDicArray()[1]->Contents, QStringLiteral("2 items"));
}

TEST(Sortbox, RemovingAsksForDependents) {
    Sortbox box;
    fill(box, "pqr");
    ASSERT_FALSE(box.addGroup(QStringLiteral("G"), QString()));
    box.setCurrentGroup(0);
    box.acceptDrop(Sortbox::ItemTable, Sortbox::GroupTable, {0}, 1, true); // G = [p]
    // The list is set anew before each logic group, so that L has a position, 2, when M is built
    // on it.
    box.myLogic().setGroups(box.gGroupDicArray());
    box.myLogic().closeWindow(QStringLiteral("L"), QString(), 0, Logic::AND, 1); // All AND G
    box.myLogic().setGroups(box.gGroupDicArray());
    box.myLogic().closeWindow(QStringLiteral("M"), QString(), 2, Logic::OR, 1); // L OR G

    EXPECT_EQ(box.removalQuestion(Sortbox::GroupTable, {0, 1})->text, QStringLiteral("All items can not be removed."));
    const auto q = box.removalQuestion(Sortbox::GroupTable, {1});
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->asksToConfirm);
    // L uses G directly and M through L as well as directly. G itself is not named, only what goes
    // along with it.
    EXPECT_EQ(q->text, QStringLiteral("Groups L, M will be deleted."));

    box.setCurrentGroup(0);
    const auto items = box.removalQuestion(Sortbox::ItemTable, {0});
    ASSERT_TRUE(items);
    // p is an item of G, and the contents of L and M are computed from G, so all three groups are
    // named.
    EXPECT_EQ(items->text, QStringLiteral("Items of Groups G, L, M will be deleted."));
    // removeRows asks nothing itself; a caller has to put the question first. Removing p from All
    // takes it out of G too.
    box.removeRows(Sortbox::ItemTable, {0});
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("q,r"));
    EXPECT_TRUE(box.gGroupDicArray()[1]->Array.empty());

    // From a plain group: that group only, no question.
    box.setCurrentGroup(0);
    // All is now [q, r], so row 1 is r.
    box.acceptDrop(Sortbox::ItemTable, Sortbox::GroupTable, {1}, 1, true); // G = [r]
    box.setCurrentGroup(1);
    EXPECT_FALSE(box.removalQuestion(Sortbox::ItemTable, {0}));
    box.removeRows(Sortbox::ItemTable, {0});
    // r left only G and is still in All.
    EXPECT_EQ(names(box.gItemDicArray()), QStringLiteral("q,r"));

    box.removeRows(Sortbox::GroupTable, {1});
    EXPECT_EQ(box.gGroupDicArray().size(), 1u) << "the logic groups built on G go with it";
    // The current group was G, which no longer exists, so All takes over.
    EXPECT_EQ(box.gCurrentDic(), box.gAllDic());
}

TEST(Sortbox, HeaderSortKeepsAllFirst) {
    Sortbox box;
    for (const char* n : {"b", "A", "c"})
        ASSERT_FALSE(box.addGroup(QString::fromLatin1(n), QString()));
    // Repeated sorts by one column turn the order round: descending, then ascending, then
    // descending again, with All items held in front of the others.
    box.sortByColumn(Sortbox::GroupTable, QStringLiteral("Name"), true);
    EXPECT_EQ(names(box.gGroupDicArray()), QStringLiteral("All items,c,b,A"));
    box.sortByColumn(Sortbox::GroupTable, QStringLiteral("Name"), true);
    EXPECT_EQ(names(box.gGroupDicArray()), QStringLiteral("All items,A,b,c"));
    box.sortByColumn(Sortbox::GroupTable, QStringLiteral("Name"), false);
    EXPECT_EQ(names(box.gGroupDicArray()), QStringLiteral("All items,c,b,A")) << "code order: A before b";
}

TEST(Sortbox, SearchWrapsAndFolds) {
    Sortbox box;
    box.pasteItems(QString::fromUtf8("one\tx\tABC\ntwo\tcaf\u00e9\nthree\tabc\nfour\ty"));
    using L = Sortbox::SearchList;
    // Current starts a new search from the top, and Keep goes on from the last hit in the
    // direction given. Name, contents and memo are all looked at: row 0 matches by its memo ABC,
    // row 2 by its contents abc.
    EXPECT_EQ(box._searchTermIn(QStringLiteral("abc"), L::Current, 1), 0) << "case folded";
    EXPECT_EQ(box._searchTermIn(QStringLiteral("abc"), L::Keep, 1), 2);
    EXPECT_EQ(box._searchTermIn(QStringLiteral("abc"), L::Keep, 1), 0) << "wraps to the first";
    EXPECT_EQ(box._searchTermIn(QStringLiteral("abc"), L::Keep, -1), 2) << "previous from the first";
    EXPECT_EQ(box._searchTermIn(QStringLiteral("cafe"), L::Current, 1), 1) << "marks dropped";
    EXPECT_EQ(box._searchTermIn(QString::fromUtf8("CAF\u00c9"), L::Current, 1), 1);
    // The term folds to a plain e. The last hit was row 1, yet the answer is row 0, as a new
    // search does not go on from there.
    EXPECT_EQ(box._searchTermIn(QString::fromUtf8("e\u0301"), L::Current, 1), 0) << "e in one";
    EXPECT_EQ(box._searchTermIn(QStringLiteral("zzz"), L::Current, 1), -1);
    // An empty term finds nothing instead of matching the first row.
    EXPECT_EQ(box._searchTermIn(QString(), L::Current, 1), -1);
    // Groups searches the names of the groups, where All items is row 0.
    EXPECT_EQ(box._searchTermIn(QStringLiteral("all"), L::Groups, 1), 0);
    Sortbox empty;
    EXPECT_EQ(empty._searchTermIn(QStringLiteral("a"), L::Current, 1), -1);
}
