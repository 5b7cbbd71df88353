/*
 * Builds, copies and compares item libraries, which are graphs of shared records and not plain
 * trees. An item can sit in several groups and a logic group refers to other groups, so the walks
 * remember the partner of each record they have met, which keeps sharing and ends cycles.
 * copyLibrary copies down to the items, copyLibraryGroups stops above them, and sameLibrary
 * compares two libraries record by record.
 */
#include "model/LibraryDic.h"

LibraryDicPtr LibraryDic::makeItem(const QString& name, const QString& contents, const QString& memo) {
    auto d = std::make_shared<LibraryDic>();
    d->Name = name;
    d->Contents = contents;
    d->Memo = memo;
    return d;
}

// The row must not be null. Its name and date are copied as they are now, so renaming the row
// later does not change the item.
LibraryDicPtr LibraryDic::makeSequenceItem(const SequencePtr& row, bool shown) {
    auto d = std::make_shared<LibraryDic>();
    d->Name = row->gSequenceName();
    d->Contents = shown ? QStringLiteral("YES") : QStringLiteral("NO");
    d->Sequence = row;
    d->Memo = row->gSequenceDic().date.value_or(QString());
    return d;
}

LibraryDicPtr LibraryDic::makeGroup(const QString& name, const QString& memo) {
    auto d = std::make_shared<LibraryDic>();
    d->kind = Kind::Group;
    d->Name = name;
    d->Memo = memo;
    return d;
}

// rootMemo stays 0, which selects this one group.
LibraryDicPtr LibraryDic::makeRoot(const QString& allName) {
    auto root = std::make_shared<LibraryDic>();
    root->kind = Kind::Root;
    root->Name = QStringLiteral("root");
    root->Array.push_back(makeGroup(allName));
    return root;
}

// Rows are compared by pointer. A record with members in Array is unequal to everything here,
// itself included; the pointer overload settles identity first.
bool sameItem(const LibraryDic& a, const LibraryDic& b) {
    return a.kind == b.kind && a.Name == b.Name && a.Contents == b.Contents && a.Memo == b.Memo &&
           a.Sequence == b.Sequence && a.Array.empty() && b.Array.empty() && sameExtras(a.extras, b.extras);
}

namespace {
class Copier {
public:
    explicit Copier(const RowMap& rowOf) : m_rowOf(rowOf) {}
    LibraryDicPtr copy(const LibraryDicPtr& d) {
        if (!d) return nullptr;
        auto [it, fresh] = m_copies.try_emplace(d.get());
        if (!fresh) return it->second;
        // The copy still points at the source's children until the loops below replace them. The
        // iterator is not used after the next statement, because the recursive calls insert into
        // the map and a rehash would invalidate it.
        auto c = std::make_shared<LibraryDic>(*d);
        it->second = c; // before the children: a cycle ends here
        if (c->Sequence && m_rowOf) c->Sequence = m_rowOf(c->Sequence);
        for (auto& x : c->Array)
            x = copy(x);
        for (auto& x : c->RealArray)
            x = copy(x);
        c->operand1 = copy(c->operand1);
        c->operand2 = copy(c->operand2);
        return c;
    }

private:
    // Held by reference, so the RowMap must outlive the Copier.
    const RowMap& m_rowOf;
    std::unordered_map<const LibraryDic*, LibraryDicPtr> m_copies;
};

struct Comparer {
    const std::function<bool(const SequencePtr&, const SequencePtr&)>& sameRow;
    std::unordered_map<const LibraryDic*, const LibraryDic*> pairs;

    bool same(const LibraryDicPtr& a, const LibraryDicPtr& b) {
        if (!a || !b) return !a && !b;
        return same(*a, *b);
    }
    bool same(const LibraryDic& a, const LibraryDic& b) {
        // The pair is noted before the children are compared, so a cycle returns here instead of
        // recursing for ever.
        auto [it, fresh] = pairs.try_emplace(&a, &b);
        if (!fresh) return it->second == &b; // sharing must match too
        if (a.kind != b.kind || a.Name != b.Name || a.Contents != b.Contents || a.Memo != b.Memo ||
            a.rootMemo != b.rootMemo || a.operation != b.operation || !sameExtras(a.extras, b.extras))
            return false;
        if (bool(a.Sequence) != bool(b.Sequence) || (a.Sequence && !sameRow(a.Sequence, b.Sequence))) return false;
        if (a.Array.size() != b.Array.size() || a.RealArray.size() != b.RealArray.size()) return false;
        for (size_t i = 0; i < a.Array.size(); ++i)
            if (!same(a.Array[i], b.Array[i])) return false;
        for (size_t i = 0; i < a.RealArray.size(); ++i)
            if (!same(a.RealArray[i], b.RealArray[i])) return false;
        return same(a.operand1, b.operand1) && same(a.operand2, b.operand2);
    }
};
} // namespace

LibraryDicPtr copyLibrary(const LibraryDicPtr& root, const RowMap& rowOf) {
    Copier c(rowOf);
    return c.copy(root);
}

LibraryDicPtr copyLibraryGroups(const LibraryDicPtr& root) {
    if (!root) return nullptr;
    std::unordered_map<const LibraryDic*, LibraryDicPtr> copies;
    std::function<LibraryDicPtr(const LibraryDicPtr&)> copyGroup = [&](const LibraryDicPtr& g) -> LibraryDicPtr {
        if (!g) return nullptr;
        auto [it, fresh] = copies.try_emplace(g.get());
        if (!fresh) return it->second;
        // Array and RealArray keep the source's item pointers; only the operands, which are
        // groups, are copied further.
        auto c = std::make_shared<LibraryDic>(*g);
        it->second = c; // before the operands: a cycle ends here
        c->operand1 = copyGroup(c->operand1);
        c->operand2 = copyGroup(c->operand2);
        return c;
    };
    auto r = std::make_shared<LibraryDic>(*root);
    for (auto& g : r->Array)
        g = copyGroup(g);
    return r;
}

bool sameLibrary(const LibraryDic& a, const LibraryDic& b,
                 const std::function<bool(const SequencePtr&, const SequencePtr&)>& sameRow) {
    Comparer c{sameRow, {}};
    return c.same(a, b);
}
