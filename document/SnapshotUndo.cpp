#include "document/SnapshotUndo.h"

#include <type_traits>
#include <unordered_map>
#include <utility>

namespace {

template <typename T> bool sameObject(const std::weak_ptr<T>& a, const std::shared_ptr<T>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Every field as it is; the residue and trace buffers are shared until one side writes.
SequencePtr rowCopy(const Sequence& s) {
    return std::make_shared<Sequence>(s);
}

bool sameValue(const Sequence& a, const Sequence& b) {
    return a.sameContents(b);
}
template <typename R> bool sameValue(const R& a, const R& b) {
    return sameFields(a, b);
}

bool unchanged(const Sequence& live, const Sequence& frozen) {
    return live.sameContents(frozen) && live.gVersion() == frozen.gVersion();
}

// Whether a fresh snapshot holds the same state as an older one, as sameFactorDic has it, leaving out
// the mode (it is never restored). Cheap in the usual cases: unchanged rows and records are the same
// objects, and a changed one differs from the one in its place.
bool sameSnapshot(FactorDic& fresh, const FactorDic& older) {
#define ALX_SAME_SIZE(key, type)                                                                                       \
    if (fresh.key.size() != older.key.size()) return false;
    ALX_RECORD_ARRAY_KEYS(ALX_SAME_SIZE)
#undef ALX_SAME_SIZE
    const qint64 mode = fresh.gTheMode;
    fresh.gTheMode = older.gTheMode;
    bool same = sameSettings(fresh, older);
    bool sameObjects = true;
    auto differs = [&sameObjects](const auto& a, const auto& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            sameObjects = false;
            if (!a[i] || !b[i] || !sameValue(*a[i], *b[i])) return true;
        }
        return false;
    };
#define ALX_SAME_ELEMENTS(key, type)                                                                                   \
    if (same && differs(fresh.key, older.key)) same = false;
    ALX_RECORD_ARRAY_KEYS(ALX_SAME_ELEMENTS)
#undef ALX_SAME_ELEMENTS
    // Other objects, each equal to the one in its place: the full comparison also checks that the
    // records name rows in the same places.
    if (same && !sameObjects) same = sameFactorDic(fresh, older);
    fresh.gTheMode = mode;
    return same;
}

} // namespace

// The frozen copy of each live row and record, as made by the last freeze or restore. A live object
// that is unchanged since then gets the same frozen copy again; the weak pointer makes sure that the
// object at an address is still the one that was frozen.
class SnapshotUndo::Links {
public:
    std::shared_ptr<FactorDic> freeze(const FactorDic& live);
    // The same, with the live rows set aside while the rest is copied (the rows are frozen one by one):
    // live is whole again when it returns, or throws.
    std::shared_ptr<FactorDic> freeze(FactorDic& live);
    FactorDic thaw(const FactorDic& snapshot);
    void clear();

private:
    template <typename T> struct Link {
        std::weak_ptr<T> live;
        std::shared_ptr<T> frozen;
        quint64 pass = 0;
    };
    template <typename T> using LinkMap = std::unordered_map<const T*, Link<T>>;
    template <typename T> using CopyMap = std::unordered_map<const T*, std::shared_ptr<T>>;

    template <typename T> LinkMap<T>& links() {
        if constexpr (std::is_same_v<T, Sequence>)
            return m_rows;
        else if constexpr (std::is_same_v<T, BoxDic>)
            return m_boxes;
        else if constexpr (std::is_same_v<T, FindDic>)
            return m_finds;
        else
            return m_selections;
    }

    using RowLink = std::pair<const Sequence* const, Link<Sequence>>; // a node of m_rows
    SequencePtr frozenRow(const SequencePtr& live);
    SequencePtr frozenRow(RowLink& link, const SequencePtr& live);
    template <typename R> std::shared_ptr<R> frozenRecord(const std::shared_ptr<R>& live);
    // The frozen rows of a live array into out; a row in the place it had at the last freeze finds its link
    // there, unlooked-up.
    void freezeArray(const SequenceArray& a, SequenceArray& out, std::vector<RowLink*>& placed) {
        std::vector<RowLink*> now(a.size(), nullptr);
        out.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            const SequencePtr& s = a[i];
            if (!s) {
                out[i] = nullptr;
                continue;
            }
            RowLink* link = i < placed.size() && placed[i] && placed[i]->first == s.get()
                                ? placed[i]
                                : &*m_rows.try_emplace(s.get()).first;
            out[i] = frozenRow(*link, s);
            now[i] = link;
        }
        placed.swap(now);
    }
    std::shared_ptr<FactorDic> freezeInto(std::shared_ptr<FactorDic> snapshot, const FactorDic& live);
    template <typename R> void freezeArray(std::vector<std::shared_ptr<R>>& a) {
        for (auto& r : a)
            r = frozenRecord(r);
    }

    struct Thaw {
        CopyMap<Sequence> rows;
        CopyMap<SelectionDic> selections;
        CopyMap<BoxDic> boxes;
        CopyMap<FindDic> finds;
    };
    SequencePtr liveRow(const SequencePtr& frozen, Thaw& t);
    template <typename R> std::shared_ptr<R> liveRecord(const std::shared_ptr<R>& frozen, Thaw& t);
    void thawArray(SequenceArray& a, Thaw& t) {
        for (auto& s : a)
            s = liveRow(s, t);
    }
    template <typename R> void thawArray(std::vector<std::shared_ptr<R>>& a, Thaw& t) {
        for (auto& r : a)
            r = liveRecord(r, t);
    }

    template <typename T> void sweep(LinkMap<T>& map) {
        for (auto it = map.begin(); it != map.end();)
            it = it->second.pass == m_pass ? std::next(it) : map.erase(it);
    }

    quint64 m_pass = 0;
    size_t m_rowsReached = 0; // rows linked in this pass
    LinkMap<Sequence> m_rows;
    // The links of the rows of gSequenceArray and gSuperSeqArray at the last freeze, by place. They point
    // into m_rows, whose nodes stay where they are until erased: only rows unreached by a pass are, and
    // these hold only rows reached by the last one.
    std::vector<RowLink*> m_placedShown, m_placedSuper;
    LinkMap<SelectionDic> m_selections;
    LinkMap<BoxDic> m_boxes;
    LinkMap<FindDic> m_finds;
};

SequencePtr SnapshotUndo::Links::frozenRow(const SequencePtr& live) {
    if (!live) return nullptr;
    return frozenRow(*m_rows.try_emplace(live.get()).first, live);
}

SequencePtr SnapshotUndo::Links::frozenRow(RowLink& node, const SequencePtr& live) {
    Link<Sequence>& link = node.second;
    if (link.pass == m_pass) return link.frozen; // a row held by several arrays
    if (!link.frozen || !sameObject(link.live, live) || !unchanged(*live, *link.frozen)) {
        link.live = live;
        link.frozen = rowCopy(*live);
    }
    link.pass = m_pass;
    ++m_rowsReached;
    return link.frozen;
}

template <typename R> std::shared_ptr<R> SnapshotUndo::Links::frozenRecord(const std::shared_ptr<R>& live) {
    if (!live) return nullptr;
    Link<R>& link = links<R>()[live.get()];
    if (link.pass == m_pass) return link.frozen;
    // A record names the frozen copy of its row, so it is copied again when its row was.
    const SequencePtr row = frozenRow(live->Sequence);
    if (!link.frozen || !sameObject(link.live, live) || link.frozen->Sequence != row ||
        !sameFields(*live, *link.frozen)) {
        auto copy = std::make_shared<R>(*live);
        copy->Sequence = row;
        link.live = live;
        link.frozen = std::move(copy);
    }
    link.pass = m_pass;
    return link.frozen;
}

std::shared_ptr<FactorDic> SnapshotUndo::Links::freeze(const FactorDic& live) {
    return freezeInto(std::make_shared<FactorDic>(live), live); // the settings; the arrays are replaced below
}

std::shared_ptr<FactorDic> SnapshotUndo::Links::freeze(FactorDic& live) {
    struct SetAside {
        FactorDic& d;
        SequenceArray shown, super;
        explicit SetAside(FactorDic& d) : d(d) {
            shown.swap(d.gSequenceArray);
            super.swap(d.gSuperSeqArray);
        }
        ~SetAside() {
            d.gSequenceArray.swap(shown);
            d.gSuperSeqArray.swap(super);
        }
    };
    std::shared_ptr<FactorDic> snapshot;
    {
        const SetAside aside(live);
        snapshot = std::make_shared<FactorDic>(std::as_const(live));
    }
    return freezeInto(std::move(snapshot), live);
}

std::shared_ptr<FactorDic> SnapshotUndo::Links::freezeInto(std::shared_ptr<FactorDic> snapshot, const FactorDic& live) {
    ++m_pass;
    m_rowsReached = 0;
    freezeArray(live.gSequenceArray, snapshot->gSequenceArray, m_placedShown);
    freezeArray(live.gSuperSeqArray, snapshot->gSuperSeqArray, m_placedSuper);
    auto freezeRecords = [this](auto& a) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(a)>, SequenceArray>) freezeArray(a);
    };
#define ALX_FREEZE_ARRAY(key, type) freezeRecords(snapshot->key);
    ALX_RECORD_ARRAY_KEYS(ALX_FREEZE_ARRAY)
#undef ALX_FREEZE_ARRAY
    // The library is copied whole; its items name the frozen rows.
    snapshot->gRootDic = copyLibrary(live.gRootDic, [this](const SequencePtr& s) { return frozenRow(s); });
    // Objects no longer in the document are forgotten (rows only when some were not reached).
    if (m_rowsReached != m_rows.size()) sweep(m_rows);
    sweep(m_selections);
    sweep(m_boxes);
    sweep(m_finds);
    return snapshot;
}

SequencePtr SnapshotUndo::Links::liveRow(const SequencePtr& frozen, Thaw& t) {
    if (!frozen) return nullptr;
    SequencePtr& copy = t.rows[frozen.get()];
    if (!copy) {
        copy = rowCopy(*frozen);
        m_rows[copy.get()] = Link<Sequence>{copy, frozen, m_pass};
    }
    return copy;
}

template <typename R> std::shared_ptr<R> SnapshotUndo::Links::liveRecord(const std::shared_ptr<R>& frozen, Thaw& t) {
    if (!frozen) return nullptr;
    CopyMap<R>* copies;
    if constexpr (std::is_same_v<R, BoxDic>)
        copies = &t.boxes;
    else if constexpr (std::is_same_v<R, FindDic>)
        copies = &t.finds;
    else
        copies = &t.selections;
    std::shared_ptr<R>& copy = (*copies)[frozen.get()];
    if (!copy) {
        copy = std::make_shared<R>(*frozen);
        copy->Sequence = liveRow(frozen->Sequence, t);
        links<R>()[copy.get()] = Link<R>{copy, frozen, m_pass};
    }
    return copy;
}

FactorDic SnapshotUndo::Links::thaw(const FactorDic& snapshot) {
    clear();
    ++m_pass;
    FactorDic live = snapshot;
    Thaw t;
#define ALX_THAW_ARRAY(key, type) thawArray(live.key, t);
    ALX_RECORD_ARRAY_KEYS(ALX_THAW_ARRAY)
#undef ALX_THAW_ARRAY
    live.gRootDic = copyLibrary(snapshot.gRootDic, [this, &t](const SequencePtr& s) { return liveRow(s, t); });
    return live;
}

void SnapshotUndo::Links::clear() {
    m_placedShown.clear();
    m_placedSuper.clear();
    m_rows.clear();
    m_selections.clear();
    m_boxes.clear();
    m_finds.clear();
}

SnapshotUndo::SnapshotUndo() : m_links(std::make_unique<Links>()) {}
SnapshotUndo::~SnapshotUndo() = default;

namespace {
constexpr size_t kChunkRows = 512;

qint64 rowBytes(const Sequence& s) {
    return qint64(sizeof(Sequence)) + s.gSequence().capacity() + qint64(s.Position().size() * sizeof(SeqPos)) +
           s.gSequenceName().capacity() * 2;
}
} // namespace

SnapshotUndo::RowChunks SnapshotUndo::chunked(SequenceArray& rows, const RowChunks* before) {
    RowChunks out;
    out.size = rows.size();
    for (size_t i = 0, c = 0; i < rows.size(); i += kChunkRows, ++c) {
        const size_t n = std::min(kChunkRows, rows.size() - i);
        const auto from = rows.begin() + qsizetype(i), to = from + qsizetype(n);
        if (before && c < before->chunks.size()) {
            const SequenceArray& old = *before->chunks[c];
            if (old.size() == n && std::equal(old.begin(), old.end(), from)) {
                out.chunks.push_back(before->chunks[c]);
                continue;
            }
        }
        out.chunks.push_back(std::make_shared<const SequenceArray>(from, to));
    }
    return out;
}

std::shared_ptr<FactorDic> SnapshotUndo::whole(const Stored& stored) {
    auto d = std::make_shared<FactorDic>(*stored.rest);
    auto append = [](SequenceArray& to, const RowChunks& rows) {
        to.reserve(rows.size);
        for (const auto& chunk : rows.chunks)
            to.insert(to.end(), chunk->begin(), chunk->end());
    };
    append(d->gSuperSeqArray, stored.super);
    append(d->gSequenceArray, stored.shown);
    return d;
}

SnapshotUndo::Snapshot SnapshotUndo::snapshot(qsizetype k) const {
    return whole(m_gUndoArray[size_t(k)]);
}

bool SnapshotUndo::holdsSameState(FactorDic& fresh, const Stored& older) const {
    // A row that differs in value from the one in its place (an edited row) settles it at once.
    auto rowsDiffer = [](const SequenceArray& a, const RowChunks& rows) {
        if (a.size() != rows.size) return true;
        size_t i = 0;
        for (const auto& chunk : rows.chunks)
            for (const SequencePtr& s : *chunk) {
                const SequencePtr& t = a[i++];
                if (s != t && (!s || !t || !s->sameContents(*t))) return true;
            }
        return false;
    };
    if (rowsDiffer(fresh.gSuperSeqArray, older.super) || rowsDiffer(fresh.gSequenceArray, older.shown)) return false;
    return sameSnapshot(fresh, *whole(older));
}

// Appends a frozen copy of the live state, unless the newest snapshot already holds that state (a
// change that changed nothing leaves it so); equal snapshots never stand side by side.
void SnapshotUndo::keep(std::shared_ptr<FactorDic> now) {
    m_lastKept = false;
    if (!m_gUndoArray.empty() && holdsSameState(*now, m_gUndoArray.back())) return;
    const Stored* before = m_gUndoArray.empty() ? nullptr : &m_gUndoArray.back();
    Stored stored;
    stored.super = chunked(now->gSuperSeqArray, before ? &before->super : nullptr);
    stored.shown = chunked(now->gSequenceArray, before ? &before->shown : nullptr);
    SequenceArray().swap(now->gSuperSeqArray); // the chunks hold the rows now
    SequenceArray().swap(now->gSequenceArray);
    stored.rest = std::move(now);
    account(stored, +1);
    m_gUndoArray.push_back(std::move(stored));
    m_lastKept = true;
    keepWithinBudget();
}

void SnapshotUndo::account(const Stored& snapshot, int sign) {
    // A row held by both arrays, or by several snapshots, is counted once.
    auto row = [this, sign](const SequencePtr& s) {
        if (!s) return;
        qint64& holders = m_holders[s.get()];
        if (sign > 0 && holders++ == 0) m_bytes += rowBytes(*s);
        if (sign < 0 && --holders == 0) {
            m_bytes -= rowBytes(*s);
            m_holders.erase(s.get());
        }
    };
    for (const RowChunks* rows : {&snapshot.super, &snapshot.shown})
        for (const auto& chunk : rows->chunks) {
            qint64& holders = m_chunkHolders[chunk.get()];
            if (sign > 0 && holders++ == 0)
                for (const SequencePtr& s : *chunk)
                    row(s);
            if (sign < 0 && --holders == 0) {
                for (const SequencePtr& s : *chunk)
                    row(s);
                m_chunkHolders.erase(chunk.get());
            }
        }
}

void SnapshotUndo::drop(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
        account(m_gUndoArray[k], -1);
    m_gUndoArray.erase(m_gUndoArray.begin() + qsizetype(from), m_gUndoArray.begin() + qsizetype(to));
}

void SnapshotUndo::keepWithinBudget() {
    if (m_budget <= 0) return;
    size_t oldest = 0;
    // The counter stays on its snapshot: only snapshots below it go, and never the newest.
    const size_t keepFrom = m_gUndoCounter >= 0 ? size_t(m_gUndoCounter) : m_gUndoArray.size() - 1;
    while (m_bytes > m_budget && oldest < keepFrom) {
        account(m_gUndoArray[oldest], -1);
        ++oldest;
    }
    if (oldest == 0) return;
    for (size_t k = 0; k < oldest; ++k)
        account(m_gUndoArray[k], +1); // drop() counts them off again
    drop(0, oldest);
    if (m_gUndoCounter >= 0) m_gUndoCounter -= qint64(oldest);
}

void SnapshotUndo::setMemoryBudget(qint64 bytes) {
    m_budget = bytes;
    keepWithinBudget();
}

bool SnapshotUndo::takeBack(FactorDic& live) {
    if (m_gUndoArray.empty()) return false;
    restore(live, m_gUndoArray.size() - 1);
    if (m_lastKept) drop(m_gUndoArray.size() - 1, m_gUndoArray.size());
    m_lastKept = false;
    m_gUndoCounter = -1;
    return true;
}

void SnapshotUndo::changeWillOccur(const FactorDic& live) {
    keepBeforeChange(m_links->freeze(live));
}

void SnapshotUndo::changeWillOccur(FactorDic& live) {
    keepBeforeChange(m_links->freeze(live));
}

void SnapshotUndo::keepBeforeChange(std::shared_ptr<FactorDic> frozen) {
    // With the counter at k the live state was restored from snapshot k. The snapshots above it go,
    // and so does snapshot k itself: the live state is kept again below. Keeping it as well would leave
    // two equal snapshots side by side, and a later undo from one to the other would show no change.
    if (m_gUndoCounter >= 0) drop(size_t(m_gUndoCounter), m_gUndoArray.size());
    m_gUndoCounter = -1;
    keep(std::move(frozen));
}

bool SnapshotUndo::myUndo(FactorDic& live) {
    if (!canUndo()) return false;
    std::shared_ptr<FactorDic> now = m_links->freeze(live);
    if (m_gUndoCounter == -1) {
        // So that redo can come back to the live state.
        keep(now);
        m_gUndoCounter = count() - 1;
    }
    return step(-1, *now, live);
}

bool SnapshotUndo::myRedo(FactorDic& live) {
    if (!canRedo()) return false;
    return step(+1, *m_links->freeze(live), live);
}

// Moves the counter by one, past any snapshot that holds the live state: the live state may differ from
// the snapshot it was restored from by what is no undo step (the selections the window clears after an
// undo), and so equal a neighbour. With no other snapshot that way, the counter stays on the equal one.
bool SnapshotUndo::step(qint64 direction, FactorDic& now, FactorDic& live) {
    for (qint64 k = m_gUndoCounter + direction; k >= 0 && k < count(); k += direction) {
        m_gUndoCounter = k;
        if (!holdsSameState(now, m_gUndoArray[size_t(k)])) {
            restore(live);
            return true;
        }
    }
    return false;
}

void SnapshotUndo::restore(FactorDic& live) {
    restore(live, size_t(m_gUndoCounter));
}

void SnapshotUndo::restore(FactorDic& live, size_t k) {
    // A mode switch is no undo step: the live gTheMode stays, and the window sets its mode controls for
    // that same mode after an undo or redo, so the dictionary and the controls agree.
    const qint64 mode = live.gTheMode;
    live = m_links->thaw(*whole(m_gUndoArray[k]));
    live.gTheMode = mode;
}

void SnapshotUndo::clear() {
    m_gUndoArray.clear();
    m_holders.clear();
    m_chunkHolders.clear();
    m_bytes = 0;
    m_lastKept = false;
    m_gUndoCounter = -1;
    m_links->clear();
}
