#pragma once

#include "document/DocumentExport.h"
#include "document/WorkerThread.h"

#include <QString>

#include <functional>
#include <memory>

// A text export as the panel left it: what to write, where, and the rows as they were when it started.
struct ExportRequest {
    std::shared_ptr<const FactorDic> snapshot;
    int tag = ExportTag::FASTA;
    QString path;
    bool deleteGaps = false;
    TextEncoding encoding = TextEncoding::ShiftJIS;
};

struct ExportOutcome {
    ExportStatus status = ExportStatus::Cancelled;
    QString error;
};

// A text export (FASTA, box report, consensus) on a worker thread of its own, over a snapshot. The space
// prompt, the progress and the outcome are called on the worker; the caller takes them to the main thread.
// A cancelled export leaves no file (and an old file at the path whole).
class ExportJob {
public:
    using Progress = std::function<void(double)>;
    using Finished = std::function<void(ExportOutcome)>;

    // False when an export runs already or no thread could start.
    bool start(ExportRequest request, SpacePrompt ask, Progress progress, Finished finished);
    void cancel() { m_worker.cancel(); }
    bool isRunning() const { return m_worker.isRunning(); }
    void wait() { m_worker.wait(); }

private:
    WorkerThread m_worker;
};
