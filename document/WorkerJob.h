#pragma once

#include "document/WorkerThread.h"

#include <memory>

// A base for jobs that run on a worker thread of their own: one run at a time, cancelled by clearing the
// running flag, joined when the job goes.
class WorkerJob {
public:
    void cancel() { m_worker.cancel(); }
    bool gbContinue() const { return m_worker.gbContinue(); }
    bool isRunning() const { return m_worker.isRunning(); }
    void wait() { m_worker.wait(); }

protected:
    // Runs work on the worker with the running flag set; what work answers is called once both flags are
    // cleared. False when a run is under way or no thread could be started.
    using Work = std::function<std::function<void()>(const std::atomic<bool>& gbContinue)>;
    bool launch(Work work) {
        auto after = std::make_shared<std::function<void()>>();
        return m_worker.start([work = std::move(work), after](const std::atomic<bool>& running) { *after = work(running); },
                              [after] {
                                  if (*after) (*after)();
                              });
    }

private:
    WorkerThread m_worker;
};
