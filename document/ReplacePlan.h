#pragma once

#include "model/Records.h"

#include <QByteArray>
#include <QString>

#include "document/WorkerThread.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// One replacement of a hit's columns by a text.
struct ReplaceEdit {
    FindDicPtr hit;
    bool complementary = false;     // a hit of the complementary strand, replaced by the reverse complement
    qint64 charNo = 0, charNo2 = 0; // the columns replaced
    QByteArray text;
    // Where the text stands once every edit of the row is made (charNo2 = charNo - 1 for an empty text).
    qint64 newCharNo = 0, newCharNo2 = 0;
};

// The edits of one row, in the order they are made: the last columns first, so that the columns of the
// edits still to come stay valid.
struct RowReplace {
    SequencePtr row;
    std::vector<ReplaceEdit> edits;
    SequencePtr before; // a copy of the row as the plan found it, for the worker
};

// _replace:to: as a plan over both hit arrays at once: overlapping hits of either strand are replaced once.
struct ReplacePlan {
    QString alert; // the key of the alert when the text cannot be residues; then nothing is planned
    std::vector<RowReplace> rows;
    FindDicArray dropped;     // overlapped by a hit that is replaced: removed, not replaced
    FindDicArray notReplaced; // run past their row's end (across the origin) or belong to no shown row
    bool ok() const { return alert.isEmpty(); }
};

// Plans the replacement of the forward hits by the text and of the complementary hits by its reverse
// complement. Walking each row from its last hit to its first, a hit is replaced unless it overlaps one
// already taken; where a forward and a complementary hit start at the same column, the forward one is taken.
ReplacePlan makeReplacePlan(const SequenceArray& shownRows, const FindDicArray& forward,
                            const FindDicArray& complementary, const QString& replacement,
                            qint64 bioProperty = 2); // the document's sequence type: what residues are

// The residues of the row once the edits of its plan are made.
QByteArray replacedResidues(const Sequence& row, const RowReplace& plan);

// A row once all its edits are made, as the paste core makes them one by one from the last: the residues,
// the peaks of a trace read, and the start number, lowered by each edit that lies in the part numbered 0 or
// below. In time proportional to the residues and the edits (a trace read's peaks: one pass per edit).
struct RowReplaced {
    QByteArray residues;
    SharedArray<SeqPos> Position;
    qint64 gStartNumber = 0;
};
RowReplaced replaceRow(const RowReplace& plan);

// Every row of the plan, on any thread; polls running between rows and reports the fraction done.
// None when cancelled.
std::optional<std::vector<RowReplaced>> runReplace(const ReplacePlan& plan, const std::atomic<bool>& running,
                                                   const std::function<void(double)>& progress = {});

// A replacement on a worker thread of its own, with its own running flag; the callbacks run on the worker.
class ReplaceJob {
public:
    using Progress = std::function<void(double)>;
    using Finished = std::function<void(std::optional<std::vector<RowReplaced>>)>; // none: cancelled

    // False when one runs already or no thread could be started.
    bool start(ReplacePlan plan, Progress progress, Finished finished);
    void cancel() { m_worker.cancel(); }
    bool isRunning() const { return m_worker.isRunning(); }
    void wait() { m_worker.wait(); }

private:
    WorkerThread m_worker; // cancels and joins when the job goes
};
