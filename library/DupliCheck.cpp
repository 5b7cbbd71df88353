/*
 * Finds all twins once by sorting hashes, then merges them pair by pair, the run with the latest
 * item first, until two differing memos need an answer. checkDuplicate builds the state and enters
 * run_; endCheckDuplicate applies the answer and enters it again. A removal only marks the item's
 * ordinal, so ordinals stay valid throughout, and finish takes the marked items out of All and the
 * groups in one pass. All must therefore keep its order between a question and its answer.
 */
#include "library/DupliCheck.h"

#include "library/SortboxMessages.h"
#include "platform/Folders.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QSaveFile>

#include <QHashFunctions>

#include <algorithm>

namespace {
// A hash only gathers candidates: different pairs may share one, and isDuplicate decides. Missing
// Contents hash like empty ones.
size_t pairHash(const LibraryDic& r) {
    size_t h = size_t(qHash(r.Name));
    return h ^ (size_t(qHash(r.Contents.value_or(QString()))) + 0x9e3779b9u + (h << 6) + (h >> 2));
}
bool noMemo(const LibraryDic& r) {
    return r.Memo.value_or(QString()).isEmpty();
}
} // namespace

std::optional<DupliCheck::Question> DupliCheck::checkDuplicate() {
    // Called before All can gain items below, so that it precedes every change of the check.
    m_box._changeWillOccur();
    m_gMString.clear();
    m_giDupliCount = 0;
    m_finished = false;
    m_pending.reset();
    // Held by pointer so that finish() can select this group again; All is current in the
    // meantime.
    m_current = m_box.gCurrentDic();
    LibraryDicArray& groups = m_box.gGroupDicArray();
    LibraryDicArray& all = m_box.gItemDicArray();
    const QString allName = m_box.gAllDic()->Name;

    // Group 0 is All, so the search starts at 1. While m_groups is false, the bookkeeping of
    // memberships is skipped everywhere.
    m_groups = false;
    for (size_t g = 1; g < groups.size(); ++g)
        m_groups |= !groups[g]->isLogic() && !groups[g]->Array.empty();
    m_groupsOf.clear();
    if (m_groups) {
        // Membership goes by identity: an item that merely equals one in All is still added, and
        // then becomes its twin.
        std::unordered_set<const LibraryDic*> inAll;
        inAll.reserve(all.size());
        for (const auto& r : all)
            inAll.insert(r.get());
        for (size_t g = 1; g < groups.size(); ++g) {
            if (groups[g]->isLogic()) continue;
            for (const LibraryDicPtr& r : groups[g]->Array) {
                auto& held = m_groupsOf[r.get()];
                // Groups are visited in ascending order, so looking at the last entry is enough to
                // skip an item listed twice in one group, and each list comes out sorted.
                if (held.empty() || held.back() != g) held.push_back(g);
                if (!inAll.insert(r.get()).second) continue;
                all.push_back(r);
                m_gMString += r->Name % QLatin1String(" was added to ") % allName % QLatin1String(".\n");
            }
        }
    }

    // The runs of twins: ordinals sorted by the hash of (Name, Contents), each run of one hash
    // split by the texts themselves.
    const size_t n = all.size();
    // These shared pointers keep removed items alive, so the raw pointers used as keys cannot come
    // to mean another object.
    m_byOrdinal = all;
    std::vector<std::pair<size_t, qint64>> hashed(n);
    for (size_t i = 0; i < n; ++i)
        hashed[i] = {pairHash(*all[i]), qint64(i)};
    // Equal hashes are ordered by ordinal, which makes every run ascending.
    std::sort(hashed.begin(), hashed.end());
    m_members.clear();
    m_twins.clear();
    m_heap = {};
    std::vector<qint64> run;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && hashed[j].first == hashed[i].first)
            ++j;
        if (j - i > 1) {
            run.clear();
            for (size_t k = i; k < j; ++k)
                run.push_back(hashed[k].second);
            // Each pass takes out the items equal to the first one. If 2, 5 and 9 share a hash but
            // only 2 and 9 are equal, the first pass records the twins 2 and 9, and the second
            // finds 5 alone and records nothing.
            while (!run.empty()) {
                const LibraryDic& first = *all[size_t(run.front())];
                std::vector<qint64> same, rest;
                for (qint64 o : run)
                    (isDuplicate(*all[size_t(o)], first) ? same : rest).push_back(o);
                if (same.size() > 1) {
                    // Both ends are inclusive: three twins added after four members give lo 4 and
                    // hi 6.
                    m_twins.push_back({m_members.size(), m_members.size() + same.size() - 1});
                    m_members.insert(m_members.end(), same.begin(), same.end());
                    push(m_twins.size() - 1);
                }
                run.swap(rest);
            }
        }
        i = j;
    }
    m_gone.assign(n, false);
    m_alive.assign(n + 1, 0);
    // Builds the tree in linear time: each cell adds its finished sum to the next cell that covers
    // it, found by adding its lowest set bit. Four items give the cells 1, 2, 1, 4.
    for (size_t i = 1; i <= n; ++i) {
        m_alive[i] += 1;
        if (const size_t up = i + (i & (~i + 1)); up <= n) m_alive[up] += m_alive[i];
    }
    m_box.setCurrentGroup(0);
    return run_();
}

void DupliCheck::push(size_t r) {
    m_heap.emplace(m_members[m_twins[r].hi], r);
}

std::optional<DupliCheck::Question> DupliCheck::run_() {
    while (!m_heap.empty()) {
        const auto [latest, r] = m_heap.top();
        const Twins& t = m_twins[r];
        // An entry is stale when its run has one item left or its latest twin has gone. Removing
        // the earliest twin changes neither key nor order, so that entry stays in use.
        if (t.hi <= t.lo || m_members[t.hi] != latest) {
            m_heap.pop(); // stale
            continue;
        }
        const LibraryDicPtr& a = m_byOrdinal[size_t(m_members[t.hi])];
        const LibraryDicPtr& b = m_byOrdinal[size_t(m_members[t.lo])];
        if (m_groups) {
            // Copies, because addToGroup changes the lists in m_groupsOf. With a in groups 1 and 3
            // and b in 3 and 4, b joins 1 and a joins 4, so no group loses the item whichever twin
            // goes.
            const auto groupsOfA = m_groupsOf[a.get()], groupsOfB = m_groupsOf[b.get()];
            for (size_t g : groupsOfA)
                if (std::find(groupsOfB.begin(), groupsOfB.end(), g) == groupsOfB.end()) addToGroup(b, g, a->Name);
            for (size_t g : groupsOfB)
                if (std::find(groupsOfA.begin(), groupsOfA.end(), g) == groupsOfA.end()) addToGroup(a, g, b->Name);
        }
        // The order of the tests matters: when both memos are empty the later twin goes, while
        // equal non-empty memos let the earlier one go. A memo is never dropped in favour of an
        // empty one.
        if (noMemo(*a)) {
            removeItem(r, true);
        } else if (noMemo(*b) || a->Memo == b->Memo) {
            removeItem(r, false);
        } else {
            // The run stays in the heap while the question is open; m_pendingRun tells
            // endCheckDuplicate which run to shorten.
            m_pendingRun = r;
            m_pending =
                Question{a, b, placeInAll(m_members[t.hi]), placeInAll(m_members[t.lo]), groupNames(a), groupNames(b)};
            return m_pending;
        }
    }
    finish();
    return std::nullopt;
}

std::optional<DupliCheck::Question> DupliCheck::endCheckDuplicate(int tag) {
    if (m_finished || !m_pending) return std::nullopt;
    if (tag == Stop) {
        m_pending.reset();
        m_current = nullptr; // a stop leaves All current
        finish();
        return std::nullopt;
    }
    // An unknown answer changes nothing and gives the same question again.
    if (tag != RemoveA && tag != RemoveB) return m_pending;
    m_pending.reset();
    removeItem(m_pendingRun, tag == RemoveA);
    return run_();
}

void DupliCheck::addToGroup(const LibraryDicPtr& item, size_t g, const QString& loggedName) {
    const LibraryDicPtr& group = m_box.gGroupDicArray()[g];
    group->Array.push_back(item);
    auto& held = m_groupsOf[item.get()];
    // Keeps the indices ascending, as removeItem relies on when it logs the groups from the
    // highest down, with All last.
    held.insert(std::upper_bound(held.begin(), held.end(), g), g);
    m_gMString += loggedName % QLatin1String(" was added to ") % group->Name % QLatin1String(".\n");
}

void DupliCheck::removeItem(size_t r, bool latest) {
    Twins& t = m_twins[r];
    const qint64 ordinal = latest ? m_members[t.hi--] : m_members[t.lo++];
    const LibraryDic& item = *m_byOrdinal[size_t(ordinal)];
    const LibraryDicArray& groups = m_box.gGroupDicArray();
    if (m_groups) {
        auto held = m_groupsOf.find(&item);
        if (held != m_groupsOf.end()) {
            for (auto g = held->second.rbegin(); g != held->second.rend(); ++g)
                m_gMString += item.Name % QLatin1String(" was removed from ") % groups[*g]->Name % QLatin1String(".\n");
            m_groupsOf.erase(held);
        }
    }
    m_gMString += item.Name % QLatin1String(" was removed from ") % groups.front()->Name % QLatin1String(".\n\n");
    m_gone[size_t(ordinal)] = true;
    ++m_giDupliCount;
    // Ordinals start at 0 and tree cells at 1. Removing ordinal 2 of four items lowers cells 3 and
    // 4.
    for (size_t i = size_t(ordinal) + 1; i < m_alive.size(); i += i & (~i + 1))
        m_alive[i] -= 1;
    // Only the loss of the latest twin changes the run's key in the heap.
    if (latest && t.hi > t.lo) push(r);
}

qsizetype DupliCheck::placeInAll(qint64 ordinal) const {
    qint64 before = 0; // the items still in All with a smaller ordinal
    // Sums the cells below the ordinal, which gives a place counted from 0. With four items and
    // ordinal 1 removed, ordinal 3 adds cells 3 and 2, 1 + 1, and is at place 2.
    for (size_t i = size_t(ordinal); i > 0; i -= i & (~i + 1))
        before += m_alive[i];
    return qsizetype(before);
}

void DupliCheck::compact() {
    if (m_giDupliCount == 0) return;
    // All holds the items in ordinal order; the groups by identity.
    std::unordered_set<const LibraryDic*> gone;
    LibraryDicArray& all = m_box.gItemDicArray();
    LibraryDicArray kept;
    kept.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        // Items appended to All after the check began have no mark and are kept.
        if (i < m_gone.size() && m_gone[i]) {
            if (m_groups) gone.insert(all[i].get());
        } else {
            kept.push_back(std::move(all[i]));
        }
    }
    all.swap(kept);
    if (m_groups) {
        const LibraryDicArray& groups = m_box.gGroupDicArray();
        for (size_t g = 1; g < groups.size(); ++g)
            if (!groups[g]->isLogic())
                std::erase_if(groups[g]->Array, [&](const LibraryDicPtr& r) { return gone.count(r.get()) > 0; });
    }
}

QString DupliCheck::groupNames(const LibraryDicPtr& item) const {
    QStringList names;
    const LibraryDicArray& groups = m_box.gGroupDicArray();
    for (size_t g = 1; g < groups.size(); ++g) {
        // Logic groups are evaluated here too, so the question also names those whose result holds
        // this very item, not just an equal one.
        const LibraryDicArray& items = Logic::itemArrayOf(groups[g]);
        if (std::find(items.begin(), items.end(), item) != items.end()) names << groups[g]->Name;
    }
    return names.join(QStringLiteral(", "));
}

void DupliCheck::finish() {
    // Comes first, so that the contents of plain groups are set from the items that remain.
    compact();
    LibraryDicArray& groups = m_box.gGroupDicArray();
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        if ((*g)->isLogic())
            Logic::setContentsOfLogicDic(**g);
        else
            Sortbox::_setContentsOfGroup(**g);
    }
    if (m_current) {
        auto at = std::find(groups.begin(), groups.end(), m_current);
        // A group that is no longer in the list gives way to All.
        m_box.setCurrentGroup(at == groups.end() ? 0 : qsizetype(at - groups.begin()));
    }
    m_finished = true;
}

QString DupliCheck::finishText() const {
    if (m_giDupliCount == 0) return sortboxText(QStringLiteral("noItemRemoved"));
    if (m_giDupliCount == 1) return sortboxText(QStringLiteral("oneItemRemoved"));
    return sortboxText(QStringLiteral("itemsRemoved")).arg(m_giDupliCount);
}

QString dupliCheckLogPath() {
    return QDir(desktopFolder()).filePath(QStringLiteral("dupliCheckLog"));
}

std::optional<SortboxAlert> writeDupliCheckLog(const QString& path, const QString& log) {
    bool encodable = true;
    // One character without a code switches the whole log to UTF-8, so the encodings never mix.
    QByteArray bytes = toCP932(log, &encodable);
    if (!encodable) bytes = log.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return SortboxAlert{QStringLiteral("logNotWritten"),
                            sortboxText(QStringLiteral("logNotWritten")).arg(path, file.errorString())};
    }
    if (!encodable)
        return SortboxAlert{QStringLiteral("logInUtf8"), sortboxText(QStringLiteral("logInUtf8")).arg(path)};
    return std::nullopt;
}
