/*
 * Evaluates logic groups, whose operands are two other groups joined by an operation code, and
 * tests the dialog step that builds them. itemArrayOf works out operands that are logic groups
 * first, stores the result in the group's RealArray and returns it by reference. closeWindow takes
 * a name, a memo and positions in the list given to setGroups, so setGroups has to come before it;
 * it returns an empty string on success or the key of an alert.
 */
#include "library/Logic.h"

#include <gtest/gtest.h>

namespace {

LibraryDicPtr item(const char* name) {
    return LibraryDic::makeItem(QString::fromLatin1(name), QStringLiteral("c"), QString());
}

LibraryDicPtr group(const char* name, LibraryDicArray items) {
    auto g = LibraryDic::makeGroup(QString::fromLatin1(name));
    g->Array = std::move(items);
    return g;
}

// Fills the fields by hand and so passes by the checks of closeWindow, which lets tests use
// unknown codes and deep nesting. A local variable called logic hides this function.
LibraryDicPtr logic(const LibraryDicPtr& a, qint64 op, const LibraryDicPtr& b) {
    auto g = std::make_shared<LibraryDic>();
    g->kind = LibraryDic::Kind::Logic;
    g->Name = QStringLiteral("L");
    g->operand1 = a;
    g->operation = op;
    g->operand2 = b;
    return g;
}

QString names(const LibraryDicArray& items) {
    QString s;
    for (const auto& r : items)
        s += r->Name;
    return s;
}

} // namespace

TEST(Logic, OperationsOnBothOrders) {
    const auto p = item("p"), q = item("q"), r = item("r");
    // Y holds equal copies, not the same objects: the operations go by record equality.
    const auto X = group("X", {p, q, r});
    const auto Y = group("Y", {std::make_shared<LibraryDic>(*r), std::make_shared<LibraryDic>(*p)});
    struct Case {
        qint64 op;
        const char* xy;
        const char* yx;
    };
    // With X = [p, q, r] and Y = [r, p], AND keeps the order of the second operand (X AND Y is r,
    // p), while OR takes the whole first operand and then what only the second has. NOT takes the
    // second away from the first, so Y NOT X is empty.
    const Case cases[] = {
        {Logic::AND, "rp", "pr"}, {Logic::OR, "pqr", "rpq"}, {Logic::NOT, "q", ""}, {Logic::XOR, "q", "q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(names(Logic::itemArrayOf(logic(X, c.op, Y))), QLatin1String(c.xy));
        EXPECT_EQ(names(Logic::itemArrayOf(logic(Y, c.op, X))), QLatin1String(c.yx));
    }
    // A memo makes another record: no longer equal.
    Y->Array[0]->Memo = QStringLiteral("m");
    // Only Y's copy of r got the memo, X's r still has none, so p alone is in both.
    EXPECT_EQ(names(Logic::itemArrayOf(logic(X, Logic::AND, Y))), QStringLiteral("p"));
}

TEST(Logic, NestedGroupsRefreshTheirCache) {
    const auto p = item("p"), q = item("q"), r = item("r");
    const auto X = group("X", {p, q, r});
    const auto Y = group("Y", {r, p});
    const auto inner = logic(X, Logic::NOT, Y); // [q]
    const auto outer = logic(inner, Logic::OR, Y);
    EXPECT_EQ(names(Logic::itemArrayOf(outer)), QStringLiteral("qrp"));
    EXPECT_EQ(names(inner->RealArray), QStringLiteral("q")) << "the inner cache is refreshed";
    // The operands are held by reference: a change shows at once.
    X->Array.push_back(item("s"));
    // X NOT Y is now [q, s], and OR appends r and p from Y.
    EXPECT_EQ(names(Logic::itemArrayOf(outer)), QStringLiteral("qsrp"));
    // The cache is the same array object every time.
    const LibraryDicArray* first = &Logic::itemArrayOf(outer);
    // A caller that keeps this reference therefore sees the result of the next evaluation in it.
    EXPECT_EQ(first, &Logic::itemArrayOf(outer));
}

TEST(Logic, UnknownCodesKeepTheCache) {
    const auto X = group("X", {item("p")});
    for (qint64 code : {4, 7, -1}) {
        const auto g = logic(X, code, X);
        // X holds p, so a real evaluation would replace this entry.
        g->RealArray = {item("cached")};
        EXPECT_EQ(names(Logic::itemArrayOf(g)), QStringLiteral("cached")) << code;
    }
    LibraryDic g;
    g.operand1 = X;
    g.operand2 = X;
    g.operation = 7;
    Logic::setContentsOfLogicDic(g);
    // An unknown code shows as a question mark between the names, but code 4 gets a fixed text
    // instead.
    EXPECT_EQ(g.Contents, QStringLiteral("X ? X"));
    g.operation = 4;
    Logic::setContentsOfLogicDic(g);
    EXPECT_EQ(g.Contents, QStringLiteral("temp string"));
}

TEST(Logic, OkMakesGroupsAndChecksNames) {
    const auto p = item("p"), q = item("q"), r = item("r");
    const auto X = group("X", {p, q, r});
    const auto Y = group("Y", {r, p});
    Logic logic;
    int made = 0, beeps = 0;
    logic.logicDicWasCreated = [&made] { ++made; };
    logic.beep = [&beeps] { ++beeps; };

    logic.setGroups({X, Y, group("Y", {})});
    // An empty name is refused with the same key as a taken one, but without a beep.
    EXPECT_EQ(logic.closeWindow(QString(), QString(), 0, Logic::AND, 1), QStringLiteral("Duplicate2"));
    EXPECT_EQ(logic.closeWindow(QStringLiteral("Y"), QString(), 0, Logic::AND, 1), QStringLiteral("Duplicate2"));
    EXPECT_EQ(beeps, 2) << "a name that two groups hold beeps twice";
    EXPECT_EQ(made, 0);

    EXPECT_TRUE(logic.closeWindow(QStringLiteral("both"), QStringLiteral("m"), 0, Logic::AND, 1).isEmpty());
    ASSERT_EQ(made, 1);
    const LibraryDicPtr g = logic.gGroupDic();
    EXPECT_TRUE(g->isLogic());
    EXPECT_EQ(g->operand1, X) << "the operands themselves, not copies";
    EXPECT_EQ(g->Contents, QStringLiteral("X AND Y"));
    EXPECT_EQ(g->Memo, QStringLiteral("m"));

    // Operation 4 on a logic group: a plain group with a copy of its current result.
    logic.setGroups({X, Y, g});
    // Position 2 is g, the logic group made above; its result r, p is copied and its name becomes
    // the Contents of the copy.
    EXPECT_TRUE(logic.closeWindow(QStringLiteral("copy"), QString(), 2, Logic::None, 0).isEmpty());
    const LibraryDicPtr c = logic.gGroupDic();
    EXPECT_FALSE(c->isLogic());
    EXPECT_EQ(names(c->Array), QStringLiteral("rp"));
    EXPECT_EQ(c->Contents, QStringLiteral("both"));
    // Emptying X would empty X AND Y as well, so the unchanged list proves the copy.
    X->Array.clear();
    EXPECT_EQ(names(c->Array), QStringLiteral("rp")) << "a copy, not the evaluation";

    // Choose-a-group use takes no name.
    logic.setMode(1);
    logic.setGroups({X, Y});
    // The empty name that was refused above passes in this mode, and the callback still runs for
    // the third time.
    EXPECT_TRUE(logic.closeWindow(QString(), QString(), 1, Logic::None, 0).isEmpty());
    EXPECT_EQ(made, 3);
}

TEST(Logic, RefusesGroupsDeeperThanFilesHold) {
    auto X = group("X", {item("p")});
    LibraryDicPtr top = X;
    // A plain group has depth 0 and each level adds one. The paths down to X double per level, so
    // a walk that visits both operands anew takes 2 to the power of kMaxDepth visits.
    for (int i = 0; i < Logic::kMaxDepth; ++i)
        top = logic(top, Logic::AND, top); // each level holds the one below twice
    EXPECT_EQ(Logic::depthOf(top), Logic::kMaxDepth);
    Logic l;
    l.setGroups({X, top});
    // OR over top would be one level deeper than kMaxDepth. The copy further down has no operands
    // and so no depth.
    EXPECT_EQ(l.closeWindow(QStringLiteral("deeper"), QString(), 1, Logic::OR, 0), QStringLiteral("logicTooDeep"));
    EXPECT_FALSE(l.gGroupDic());
    l.setGroups({X, top});
    EXPECT_TRUE(l.closeWindow(QStringLiteral("copy"), QString(), 1, Logic::None, 0).isEmpty())
        << "a plain copy is fine";
}
