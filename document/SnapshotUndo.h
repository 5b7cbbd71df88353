#pragma once

#include "model/FactorDic.h"

#include <memory>
#include <unordered_map>
#include <vector>

// The document's snapshot undo: gUndoArray holds frozen copies of the document dictionary and
// gUndoCounter tells where the live state stands among them.
//
// A snapshot is never edited. Rows and records that did not change between two snapshots are the same
// frozen objects in both, and frozen rows share their residue and trace buffers with the live rows
// (an edit of a live row detaches its own buffers), so a step costs in proportion to what changed.
// The item library (gRootDic) is copied into each snapshot, its items naming the frozen rows, and
// copied again on restore, naming the restored rows; the other archive objects are immutable and shared.
class SnapshotUndo {
public:
    using Snapshot = std::shared_ptr<const FactorDic>;

    SnapshotUndo();
    ~SnapshotUndo();
    SnapshotUndo(const SnapshotUndo&) = delete;
    SnapshotUndo& operator=(const SnapshotUndo&) = delete;

    // Before every change of the document: keeps the state that the change starts from.
    void changeWillOccur(const FactorDic& live);
    // The same for the live dictionary itself, copied with its rows set aside for the copy (they are
    // frozen one by one): it is whole again when this returns, or throws.
    void changeWillOccur(FactorDic& live);
    // Replace the contents of live (the object stays; its rows and records become new objects) with the
    // nearest older, or newer, snapshot that differs from it. The live gTheMode stays. False, with live
    // untouched, when there is none.
    bool myUndo(FactorDic& live);
    bool myRedo(FactorDic& live);

    // Menu enabling.
    bool canUndo() const { return m_gUndoCounter != 0 && !m_gUndoArray.empty(); }
    bool canRedo() const { return m_gUndoCounter >= 0 && m_gUndoCounter < count() - 1; }

    // -1: the live state is newer than the newest snapshot; k >= 0: it was restored from snapshot k.
    qint64 gUndoCounter() const { return m_gUndoCounter; }
    qsizetype count() const { return qsizetype(m_gUndoArray.size()); }
    // Snapshot k as a whole dictionary (its rows the frozen ones).
    Snapshot snapshot(qsizetype k) const;

    // After a save: no snapshots, counter -1.
    void clear();

    // The bytes the snapshots may hold; when a new one would pass it the oldest go (the newest
    // always stays). 0: no limit.
    void setMemoryBudget(qint64 bytes);
    // Bytes held by the rows of the snapshots, each frozen row once.
    qint64 memoryBytes() const { return m_bytes; }

    // A command that failed halfway: the live state goes back to the snapshot its changeWillOccur kept,
    // as if it had not begun. False when there is none.
    bool takeBack(FactorDic& live);

private:
    class Links;
    // The rows of a kept snapshot, in chunks: a chunk that a change left alone is the object of the
    // snapshot before, so a one-row step holds a chunk and the list of chunks, however many rows.
    struct RowChunks {
        std::vector<std::shared_ptr<const SequenceArray>> chunks;
        size_t size = 0;
    };
    struct Stored {
        std::shared_ptr<const FactorDic> rest; // the dictionary without gSuperSeqArray and gSequenceArray
        RowChunks super, shown;
    };
    static RowChunks chunked(SequenceArray& rows, const RowChunks* before);
    static std::shared_ptr<FactorDic> whole(const Stored& stored);
    // Whether a fresh snapshot holds the state of a kept one (the mode left out).
    bool holdsSameState(FactorDic& fresh, const Stored& older) const;

    void keep(std::shared_ptr<FactorDic> now);
    void keepBeforeChange(std::shared_ptr<FactorDic> frozen);
    // Counts the row chunks of a snapshot that is kept (+1) or dropped (-1), and the frozen rows of
    // the chunks that come or go.
    void account(const Stored& snapshot, int sign);
    void drop(size_t from, size_t to);
    void keepWithinBudget();
    bool step(qint64 direction, FactorDic& now, FactorDic& live);
    void restore(FactorDic& live);
    void restore(FactorDic& live, size_t k);

    std::vector<Stored> m_gUndoArray;
    qint64 m_gUndoCounter = -1;
    std::unique_ptr<Links> m_links;
    std::unordered_map<const SequenceArray*, qint64> m_chunkHolders; // chunk: snapshots that hold it
    std::unordered_map<const Sequence*, qint64> m_holders;           // frozen row: chunks that hold it
    qint64 m_bytes = 0;
    qint64 m_budget = 0;
    bool m_lastKept = false; // the last changeWillOccur appended a snapshot
};
