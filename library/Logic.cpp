/*
 * Evaluates groups defined as an operation on two other groups, and creates such groups from the
 * user's choices. itemArrayOf walks the operands down to plain groups and stores each result in
 * RealArray; the set operations match records by equality, not identity. For a new group,
 * setGroups supplies the list that closeWindow's indices refer to, and closeWindow checks the
 * input, leaves the result in m_gGroupDic and then calls logicDicWasCreated.
 */
#include "library/Logic.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {
// The records of a list, found by equality through buckets of (Name, Contents).
class ItemSet {
public:
    // Keeps raw pointers, so the list's records must outlive the set.
    explicit ItemSet(const LibraryDicArray& items) {
        for (const auto& r : items)
            m_buckets[bucketOf(*r)].push_back(r.get());
    }
    bool containsEqual(const LibraryDic& r) const {
        auto it = m_buckets.constFind(bucketOf(r));
        if (it == m_buckets.constEnd()) return false;
        // A bucket only narrows the search to the same Name and Contents; sameItem has the last
        // word, except that a record always matches itself.
        for (const LibraryDic* x : *it)
            if (x == &r || sameItem(*x, r)) return true;
        return false;
    }

private:
    // The null character keeps "ab" with "c" apart from "a" with "bc".
    static QString bucketOf(const LibraryDic& r) { return r.Name + QChar(0) + r.Contents.value_or(QString()); }
    QHash<QString, std::vector<const LibraryDic*>> m_buckets;
};
} // namespace

// Walks a from its end, so the result is in reverse order: x, y, z with z, x gives z, x. The
// records returned are those of a.
LibraryDicArray Logic::_AND(const LibraryDicArray& a, const LibraryDicArray& b) {
    const ItemSet inB(b);
    LibraryDicArray out;
    for (auto it = a.rbegin(); it != a.rend(); ++it)
        if (inB.containsEqual(**it)) out.push_back(*it);
    return out;
}

LibraryDicArray Logic::_OR(const LibraryDicArray& a, const LibraryDicArray& b) {
    const ItemSet inA(a);
    LibraryDicArray out = a;
    // inA is not extended on the way, so equal records within b that a lacks are all added.
    for (const auto& r : b)
        if (!inA.containsEqual(*r)) out.push_back(r);
    return out;
}

LibraryDicArray Logic::_NOT(const LibraryDicArray& a, const LibraryDicArray& b) {
    const ItemSet inB(b);
    LibraryDicArray out;
    for (const auto& r : a)
        if (!inB.containsEqual(*r)) out.push_back(r);
    return out;
}

namespace {
// Evaluates g, its operands first; a group reached twice in one evaluation is evaluated once.
const LibraryDicArray& evaluate(const LibraryDicPtr& g, std::unordered_set<const LibraryDic*>& done) {
    // Static because a reference is returned, which must outlive the call.
    static const LibraryDicArray none;
    if (!g) return none;
    // The group is marked before its operands are visited, so a group met again, even through a
    // cycle, returns its stored RealArray instead of recursing.
    if (!g->isLogic() || !done.insert(g.get()).second) return g->isLogic() ? g->RealArray : g->Array;
    const LibraryDicArray a = evaluate(g->operand1, done);
    const LibraryDicArray b = evaluate(g->operand2, done);
    switch (quint32(g->operation)) {
    case Logic::AND:
        g->RealArray = Logic::_AND(a, b);
        break;
    case Logic::OR:
        g->RealArray = Logic::_OR(a, b);
        break;
    case Logic::NOT:
        g->RealArray = Logic::_NOT(a, b);
        break;
    case Logic::XOR:
        // Everything in either list but not in both: 1, 2 with 2, 3 gives 1, 2, 3 less 2, so 1 and
        // 3.
        g->RealArray = Logic::_NOT(Logic::_OR(a, b), Logic::_AND(a, b));
        break;
    case Logic::None:
        qInfo("Exception !");
        break;
    default: // the cache as it was
        break;
    }
    return g->RealArray;
}
} // namespace

// Each call starts with an empty set and so evaluates afresh. The reference is to the group's own
// array and changes with the next evaluation; a null group gives an empty list.
const LibraryDicArray& Logic::itemArrayOf(const LibraryDicPtr& g) {
    std::unordered_set<const LibraryDic*> done;
    return evaluate(g, done);
}

QString Logic::operationWord(qint64 code) {
    switch (code) {
    case AND:
        return QStringLiteral("AND");
    case OR:
        return QStringLiteral("OR");
    case NOT:
        return QStringLiteral("NOT");
    case XOR:
        return QStringLiteral("XOR");
    case None:
        return QString();
    default:
        return QStringLiteral("?");
    }
}

void Logic::setContentsOfLogicDic(LibraryDic& g) {
    if (g.operation == None) {
        g.Contents = QStringLiteral("temp string");
        return;
    }
    const QString first = g.operand1 ? g.operand1->Name : QString();
    const QString second = g.operand2 ? g.operand2->Name : QString();
    // One arg() call with three strings fills all places at once, so a "%2" inside a group's name
    // stays as text. A missing operand leaves its name empty.
    g.Contents = QStringLiteral("%1 %2 %3").arg(first, operationWord(g.operation), second);
}

namespace {
int depthIn(const LibraryDic* g, std::unordered_map<const LibraryDic*, int>& known) {
    if (!g || !g->isLogic()) return 0;
    auto [it, fresh] = known.try_emplace(g, 0);
    if (!fresh) return it->second; // shared operands are walked once (and a cycle ends here)
    const int depth = 1 + std::max(depthIn(g->operand1.get(), known), depthIn(g->operand2.get(), known));
    // Looked up again because the recursion may have added entries, and a rehash invalidates the
    // iterator.
    known[g] = depth;
    return depth;
}
} // namespace

int Logic::depthOf(const LibraryDicPtr& g) {
    std::unordered_map<const LibraryDic*, int> known;
    return depthIn(g.get(), known);
}

void Logic::setGroups(LibraryDicArray groups) {
    // The selections are indices into the list, so a new list starts them at 0.
    iGroup1 = iLogicSelect = iGroup2 = 0;
    m_gGroupDicArray = std::move(groups);
}

// Goes through the whole list, so beep sounds once for each group of that name.
bool Logic::checkDuplicationName(const QString& name) const {
    if (name.isEmpty()) return false;
    bool found = false;
    for (const auto& g : m_gGroupDicArray) {
        if (g->Name != name) continue;
        if (beep) beep();
        found = true;
    }
    return found;
}

QString Logic::closeWindow(const QString& name, const QString& memo, int group1, int operation, int group2) {
    // Stays null on every early return, which tells a refused index from success, as both return
    // an empty string.
    m_gGroupDic = nullptr;
    if (m_formShown && (name.isEmpty() || checkDuplicationName(name))) return QStringLiteral("Duplicate2");
    const int n = int(m_gGroupDicArray.size());
    if (group1 < 0 || group1 >= n || (operation != None && (group2 < 0 || group2 >= n))) return QString();
    iGroup1 = iGroup2 = group1;
    iLogicSelect = operation;
    const LibraryDicPtr& first = m_gGroupDicArray[size_t(group1)];
    if (operation == None) {
        m_gGroupDic = LibraryDic::makeGroup(name, memo);
        // Copies the list as it is now, so later changes to the first group do not reach the new
        // one. The other branch keeps its operands and is evaluated on demand.
        m_gGroupDic->Array = itemArrayOf(first);
        m_gGroupDic->Contents = first->Name;
    } else {
        // A new group is one level deeper than its deeper operand: depths 2 and 0 make 3.
        iGroup2 = group2;
        // Evaluation walks the operands: as deep as a library file may hold, and no deeper.
        if (1 + std::max(depthOf(first), depthOf(m_gGroupDicArray[size_t(group2)])) > kMaxDepth)
            return QStringLiteral("logicTooDeep");
        auto g = std::make_shared<LibraryDic>();
        g->kind = LibraryDic::Kind::Logic;
        g->Name = name;
        g->Memo = memo;
        g->operand1 = first;
        g->operation = operation;
        g->operand2 = m_gGroupDicArray[size_t(group2)];
        setContentsOfLogicDic(*g);
        m_gGroupDic = std::move(g);
    }
    // first refers into this list and must not be used from here on. The callback comes last, when
    // the new group is complete.
    m_gGroupDicArray.clear();
    if (logicDicWasCreated) logicDicWasCreated();
    return QString();
}
