#pragma once

#include "analysis/PrimerSearch.h"
#include "document/WorkerThread.h"

#include <functional>

// The degenerate primer search on a worker, over a snapshot of the working rows and the settings
// taken at Find. Progress and the result come from the worker: the caller queues them to its thread.
class PrimerJob {
public:
    struct Request {
        std::vector<PrimerRow> rows;
        PrimerRange range;
        PrimerSettings settings;
    };
    using Progress = std::function<void(double)>;
    using Finished = std::function<void(PrimerResult)>;

    // False when a search runs already.
    bool start(Request request, Progress progress, Finished finished) {
        return m_worker.start<PrimerResult>(
            [request = std::move(request), progress = std::move(progress)](const std::atomic<bool>& running) {
                return PrimerSearch::search(request.rows, request.range, request.settings, &running, progress);
            },
            std::move(finished));
    }
    // Close: the search ends soon, keeping the primers found so far.
    void cancel() { m_worker.cancel(); }
    bool isRunning() const { return m_worker.isRunning(); }
    void wait() { m_worker.wait(); }

private:
    WorkerThread m_worker;
};
