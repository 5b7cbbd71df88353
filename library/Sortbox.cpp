/*
 * Holds an item library as a root whose first group lists all items and whose further groups are
 * plain lists of item records or logic groups computed from other groups. Lookups go through the
 * current group, which is evaluated if it is a logic group. An edit that is to be undone calls
 * _changeWillOccur first, which stores a copy of the root; myUndo and myRedo then put copies of
 * stored roots in place. setDicArray brings the items into line with a document's rows.
 */
#include "library/Sortbox.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

// Static, so all libraries of the program share one search position.
qint64 Sortbox::s_searchPosition = -1;

QString Sortbox::allItemsName() {
    return QCoreApplication::translate("Sortbox", "All items");
}

Sortbox::Sortbox() : m_gRootDic(LibraryDic::makeRoot(allItemsName())) {
    static std::atomic<quint32> serial{0};
    // The process id fills the upper 32 bits and a running count the lower ones: the second
    // library of process 5 gets 5 * 2^32 + 2.
    m_libraryId = quint64(QCoreApplication::applicationPid()) << 32 | ++serial;
    m_gItemSortDic = {
        {QStringLiteral("Name"), true}, {QStringLiteral("Contents"), true}, {QStringLiteral("Memo"), true}};
    m_gCurrentDic = gAllDic();
    // The callback keeps this object's address, so a copy of the Sortbox would still report to the
    // original.
    m_myLogic.logicDicWasCreated = [this] { logicDicWasCreated(); };
}

// A root without groups is refused as well, because gAllDic needs a first group. rootMemo is the
// row of the group to make current; outside the list it becomes 0.
void Sortbox::setgRootDic(const LibraryDicPtr& root) {
    if (!root || root->Array.empty()) return;
    m_gRootDic = root;
    if (root->rootMemo < 0 || root->rootMemo >= qint64(root->Array.size())) root->rootMemo = 0;
    m_gCurrentDic = root->Array[size_t(root->rootMemo)];
}

LibraryDicArray& Sortbox::gCurrentDicArray() {
    if (!m_gCurrentDic) m_gCurrentDic = gAllDic();
    if (m_gCurrentDic->isLogic()) {
        // Called for its effect: it renews RealArray, which is then handed out for writing.
        Logic::itemArrayOf(m_gCurrentDic);
        return m_gCurrentDic->RealArray;
    }
    return m_gCurrentDic->Array;
}

qsizetype Sortbox::currentGroupIndex() const {
    const auto& groups = m_gRootDic->Array;
    auto it = std::find(groups.begin(), groups.end(), m_gCurrentDic);
    return it == groups.end() ? -1 : qsizetype(it - groups.begin());
}

void Sortbox::setCurrentGroup(qsizetype row) {
    const auto& groups = m_gRootDic->Array;
    // The -1 that currentGroupIndex gives for a group not in the root also ends at row 0, the
    // group of all items.
    if (row < 0 || row >= qsizetype(groups.size())) row = 0;
    m_gCurrentDic = groups[size_t(row)];
}

LibraryDicArray Sortbox::currentGroupDicArray(std::optional<qsizetype> row) {
    if (row) setCurrentGroup(*row);
    return gCurrentDicArray();
}

// ---- undo ----

void Sortbox::_changeWillOccur() {
    // The counter is the index of the snapshot the next undo restores; later ones belong to undone
    // changes and go. With counter 0 and three snapshots, two are dropped and the new one takes
    // index 1.
    while (qint64(m_gRootDicArray.size()) > m_gUndoCounter + 1)
        m_gRootDicArray.pop_back();
    m_gRootDicArray.push_back(copyLibraryGroups(m_gRootDic));
    ++m_gUndoCounter;
    if (documentChanged) documentChanged();
}

void Sortbox::setToNewRootDic(const LibraryDicPtr& root) {
    // Taken before the root is exchanged, since the current group is found by address and the new
    // root holds other group objects.
    const qsizetype row = currentGroupIndex();
    m_gRootDic = root;
    setCurrentGroup(row);
}

bool Sortbox::myUndo() {
    if (m_gUndoCounter < 0) return false;
    // The first undo after a change also stores the present state, or redo could not come back to
    // it. After one change there is one snapshot and counter 0; undo stores a second, restores
    // index 0 and leaves the counter at -1.
    if (qint64(m_gRootDicArray.size()) == m_gUndoCounter + 1) m_gRootDicArray.push_back(copyLibraryGroups(m_gRootDic));
    // The snapshot stays as it was: the library works on a copy of its groups, whose items name the
    // document's own rows.
    setToNewRootDic(copyLibraryGroups(m_gRootDicArray[size_t(m_gUndoCounter)]));
    --m_gUndoCounter;
    return true;
}

bool Sortbox::myRedo() {
    if (!canRedo()) return false;
    // The state to redo lies two places above the counter, which ends one higher: from -1,
    // snapshot 1 is restored and the counter becomes 0.
    m_gUndoCounter += 2;
    setToNewRootDic(copyLibraryGroups(m_gRootDicArray[size_t(m_gUndoCounter)]));
    --m_gUndoCounter;
    return true;
}

// Matches records by address, in plain lists and in the kept results of logic groups. The old
// records must stay alive until this returns.
void Sortbox::replaceItems(const std::unordered_map<const LibraryDic*, LibraryDicPtr>& fresh) {
    if (fresh.empty()) return;
    for (const LibraryDicPtr& g : gGroupDicArray())
        for (LibraryDicPtr& r : g->isLogic() ? g->RealArray : g->Array)
            if (auto it = fresh.find(r.get()); it != fresh.end()) r = it->second;
}

// The caller changes the returned copy, not the item passed in, which the snapshots may still
// hold.
LibraryDicPtr Sortbox::writableItem(const LibraryDicPtr& item) {
    auto copy = std::make_shared<LibraryDic>(*item);
    replaceItems({{item.get(), copy}});
    return copy;
}

// ---- model operations ----

qint64 Sortbox::_checkDuplicationName(const QString& name, const QString& contents, qint64 except) {
    // With kAllItems the whole library is searched; otherwise the current list without row
    // "except", so that an edited row does not match itself. Missing Contents count as empty.
    const bool inAll = except == kAllItems;
    const LibraryDicArray& list = inAll ? gItemDicArray() : gCurrentDicArray();
    for (size_t i = 0; i < list.size(); ++i) {
        if (!inAll && qint64(i) == except) continue;
        if (list[i]->Name == name && list[i]->Contents.value_or(QString()) == contents) return qint64(i);
    }
    return -1;
}

void Sortbox::_setContentsOfGroup(LibraryDic& group) {
    if (group.isLogic()) return;
    group.Contents = QStringLiteral("%1 items").arg(group.Array.size());
}

void Sortbox::_addDic(const LibraryDicPtr& record, const LibraryDicPtr& group) {
    group->Array.push_back(record);
    _setContentsOfGroup(*group);
    const LibraryDicPtr& all = gAllDic();
    // A group added to the root is no item and stays out of this list; an item whose name and
    // contents are already there is not listed again.
    if (group != all && record->isItem() &&
        _checkDuplicationName(record->Name, record->Contents.value_or(QString()), kAllItems) < 0) {
        all->Array.push_back(record);
        _setContentsOfGroup(*all);
    }
}

void Sortbox::_removeItemDic(const LibraryDicPtr& item) {
    auto& groups = gGroupDicArray();
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        // Logic groups own no items; their results are computed from their operands.
        if ((*g)->isLogic()) continue;
        if (std::erase((*g)->Array, item)) _setContentsOfGroup(**g);
    }
}

// Collects the logic groups that depend on this group, directly or through others. If C is A AND B
// and D is NOT C, then A yields C and D. The result list also marks what has been visited, so a
// group reached by two ways is entered once.
void Sortbox::_addGroupDicContainning(const LibraryDicPtr& group, LibraryDicArray& result) const {
    const auto& groups = m_gRootDic->Array;
    for (size_t i = 1; i < groups.size(); ++i) {
        const LibraryDicPtr& g = groups[i];
        if (!g->isLogic() || (g->operand1 != group && g->operand2 != group)) continue;
        if (std::find(result.begin(), result.end(), g) != result.end()) continue;
        result.push_back(g);
        _addGroupDicContainning(g, result);
    }
}

// Compares with sameItem rather than by address, and evaluates logic groups, so one that merely
// shows the item is found too. Row 0, the group of all items, is left out.
void Sortbox::_shouldRemoveObjectsContains(const LibraryDicPtr& item, LibraryDicArray& result) const {
    const auto& groups = m_gRootDic->Array;
    for (size_t i = 1; i < groups.size(); ++i) {
        const LibraryDicPtr& g = groups[i];
        if (std::find(result.begin(), result.end(), g) != result.end()) continue;
        const LibraryDicArray& items = Logic::itemArrayOf(g);
        if (std::any_of(items.begin(), items.end(), [&](const LibraryDicPtr& r) { return sameItem(r, item); }))
            result.push_back(g);
    }
}

// For groups these are the logic groups built on them. For items it is the groups holding them,
// and only while the group of all items is current; otherwise the result is empty.
LibraryDicArray Sortbox::_shouldRemoveObjectsAtIndexes(const std::vector<qsizetype>& indexes, Table table) {
    LibraryDicArray result;
    if (table == GroupTable) {
        for (qsizetype i : indexes)
            if (i >= 0 && i < qsizetype(gGroupDicArray().size()))
                _addGroupDicContainning(gGroupDicArray()[size_t(i)], result);
    } else if (m_gCurrentDic == gAllDic()) {
        for (qsizetype i : indexes)
            if (i >= 0 && i < qsizetype(gItemDicArray().size()))
                _shouldRemoveObjectsContains(gItemDicArray()[size_t(i)], result);
    }
    return result;
}

void Sortbox::_removeObjectsAtIndexes(const std::vector<qsizetype>& indexes, const LibraryDicArray& groups) {
    // The records are collected before anything is erased, because the list of all items may be
    // among the groups and its rows would shift.
    LibraryDicArray items;
    for (qsizetype i : indexes)
        if (i >= 0 && i < qsizetype(gItemDicArray().size())) items.push_back(gItemDicArray()[size_t(i)]);
    for (const LibraryDicPtr& g : groups) {
        if (g->isLogic()) continue;
        for (const LibraryDicPtr& item : items)
            std::erase_if(g->Array, [&](const LibraryDicPtr& r) { return sameItem(r, item); });
    }
}

LibraryDicPtr Sortbox::_isArray(const LibraryDicArray& list, const Sequence* row) const {
    for (const LibraryDicPtr& item : list)
        if (item->Sequence.get() == row) return item;
    return nullptr;
}

void Sortbox::logicDicWasCreated() {
    const LibraryDicPtr g = m_myLogic.gGroupDic();
    if (!g) return;
    // The snapshot must come before the group joins the root, so that undo takes it away again.
    _changeWillOccur();
    _setContentsOfGroup(*g);
    _addDic(g, m_gRootDic);
    m_gCurrentDic = g;
}

void Sortbox::refreshCounts() {
    _setContentsOfGroup(*gAllDic());
    if (m_gCurrentDic) _setContentsOfGroup(*m_gCurrentDic);
}

// ---- synchronising with the document ----

void Sortbox::setDicArray(const SequenceArray& shown, const SequenceArray& all) {
    // Works in three steps: items whose row has left the document are removed, the current list is
    // arranged in the order of the shown rows, and rows still without an item are appended to the
    // list of all items. Rows are matched by address, not by name.
    std::unordered_set<const Sequence*> inAll;
    for (const auto& r : all)
        inAll.insert(r.get());
    LibraryDicArray& allItems = gItemDicArray();
    for (size_t i = allItems.size(); i-- > 0;) {
        // One removal can erase several slots holding the same record, so the index may already
        // lie past the end.
        if (i >= allItems.size()) continue;
        // A copy of the pointer, since _removeItemDic erases the slot it came from.
        const LibraryDicPtr item = allItems[i];
        if (!inAll.count(item->Sequence.get())) _removeItemDic(item);
    }

    LibraryDicArray* L = &gCurrentDicArray();
    // Where each row's item stands in L; kept up to date through the exchanges.
    std::unordered_map<const Sequence*, size_t> place;
    auto indexL = [&] {
        place.clear();
        for (size_t i = 0; i < L->size(); ++i)
            if ((*L)[i]->Sequence) place.emplace((*L)[i]->Sequence.get(), i);
    };
    indexL();
    // The next slot to fill. Slots saying "NO" are passed over and keep their place: A, B (NO), C
    // with C, A shown becomes C, B, A.
    size_t s = 0;
    std::unordered_map<const LibraryDic*, LibraryDicPtr> fresh; // renamed items
    LibraryDicArray replaced;
    for (const SequencePtr& r : shown) {
        while (s < L->size() && (*L)[s]->Contents.value_or(QString()) == QLatin1String("NO"))
            ++s;
        auto found = place.find(r.get());
        if (found != place.end()) {
            const size_t k = found->second;
            if ((*L)[k]->Name != r->gSequenceName()) {
                // The name is changed on a copy so that undo snapshots keep the old one; the other
                // groups get the copy from replaceItems below.
                auto renamed = std::make_shared<LibraryDic>(*(*L)[k]);
                renamed->Name = r->gSequenceName();
                fresh.emplace((*L)[k].get(), renamed);
                replaced.push_back((*L)[k]); // alive until replaced everywhere: its address names it
                (*L)[k] = renamed;
            }
            if (s < L->size()) {
                std::swap((*L)[k], (*L)[s]);
                if ((*L)[k]->Sequence) place[(*L)[k]->Sequence.get()] = k;
                place[r.get()] = s;
            } else {
                // Every slot left says "NO": the item goes to the end.
                const LibraryDicPtr item = (*L)[k];
                L->erase(L->begin() + qsizetype(k));
                L->push_back(item);
                indexL();
            }
        } else {
            // A logic group's list is a computed result and cannot take a new item, so the work
            // goes on in the list of all items.
            if (m_gCurrentDic->isLogic()) {
                m_gCurrentDic = gAllDic();
                L = &gAllDic()->Array;
                indexL();
            }
            const LibraryDicPtr item = LibraryDic::makeSequenceItem(r, true);
            // s can be past the end: when an item was moved to the end of a three-item list at s =
            // 3, s is now 4.
            const size_t at = std::min(s, L->size());
            const bool atEnd = at == L->size();
            L->insert(L->begin() + qsizetype(at), item);
            if (L != &gAllDic()->Array) gAllDic()->Array.push_back(item);
            // An insertion before the end shifts the later items, so their places must be read
            // anew.
            if (atEnd)
                place[r.get()] = at;
            else
                indexL();
        }
        ++s;
    }

    replaceItems(fresh);
    std::unordered_set<const Sequence*> held, isShown;
    for (const auto& item : gItemDicArray())
        if (item->Sequence) held.insert(item->Sequence.get());
    for (const auto& r : shown)
        isShown.insert(r.get());
    for (const SequencePtr& r : all)
        if (!held.count(r.get())) gItemDicArray().push_back(LibraryDic::makeSequenceItem(r, isShown.count(r.get())));
    refreshCounts();
}
