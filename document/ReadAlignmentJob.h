#pragma once

#include "analysis/BioFunctions.h"
#include "analysis/ReadAlignment.h"
#include "document/WorkerThread.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// A press of the Trim & Alignment sheet: a working copy of the shown rows and their records, taken on
// the main thread; the trim runs on it there, the alignment on a worker, and only a finished run
// reaches the document, in one undo step. A cancelled run leaves the document as it was.
struct AlignmentRequest {
    std::shared_ptr<FactorDic> work; // the copy: its shown rows and their records
    SequenceArray workRows;          // the copy's rows in the order of the live shown rows
    SequenceArray liveRows;          // the live shown rows they were copied from
    ReadAlignment::Settings settings;

    // The live row a row of the copy was made from, or null.
    SequencePtr liveRowOf(const SequencePtr& workRow) const;
};

struct AlignmentOutcome {
    bool cancelled = false;
    QStringList unplaced; // the names of the reads that found no place
};

namespace ReadAlignmentEngine {

// The copy of a document's shown rows (new rows, trace buffers shared until written) with new copies
// of their boxes, selections and hits; the settings as they stand.
AlignmentRequest makeAlignmentRequest(const FactorDic& live, const ReadAlignment::Settings& settings);

// trim on the copy. The prompt gets the live row; false stops (the copy's selections are then empty).
bool trimCopy(AlignmentRequest& request, const std::function<bool(const SequencePtr& liveRow)>& prompt,
              const std::function<void(double)>& progress = {});

// Trim only: the copy's trim ranges become the document's selections, the names unselected, in one
// undo step.
void applyTrim(FactorDic& live, BioFunctions::Document& document, const AlignmentRequest& request);

// The worker's part: the trim ranges deleted (when asked), then the alignment of the copy.
AlignmentOutcome runAlignment(AlignmentRequest& request, bool deleteTrimmed, const ReadAlignment::Hooks& hooks);

// A finished run written into the document in one undo step: the rows' residues, fronts, numbers,
// dictionaries and traces, and their records. False (nothing changed) when cancelled or when the
// shown rows are no longer the ones copied.
bool applyAlignment(FactorDic& live, BioFunctions::Document& document, const AlignmentRequest& request,
                    const AlignmentOutcome& outcome);

} // namespace ReadAlignmentEngine

// The alignment on a worker thread of its own, with its own running flag. Progress and status are
// handed on at most every 50 ms (the last status always); the outcome at the end, on the worker thread.
class ReadAlignmentJob {
public:
    using Progress = std::function<void(double)>;
    using Status = std::function<void(QString)>;
    using Finished = std::function<void(AlignmentOutcome)>;

    ReadAlignmentJob() = default; // the destructor cancels and joins

    // Starts the run; the request's copy belongs to the worker until Finished. False when one runs.
    bool start(std::shared_ptr<AlignmentRequest> request, bool deleteTrimmed, Progress progress, Status status,
               std::function<void(SequencePtr)> checkFASTASequence, Finished finished);
    void cancel() { m_worker.cancel(); }
    bool gbContinue() const { return m_worker.gbContinue(); }
    bool isRunning() const { return m_worker.isRunning(); }
    void wait() { m_worker.wait(); }

private:
    WorkerThread m_worker;
};
