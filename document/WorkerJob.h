#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A job on a worker thread of its own, with its own running flag: one run at a time, cancelled by clearing
// the flag, joined on destruction.
class WorkerJob {
public:
    WorkerJob() = default;
    ~WorkerJob(); // cancels and joins
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    // Clears the running flag: the work ends soon.
    void cancel() { m_gbContinue.store(false); }
    bool gbContinue() const { return m_gbContinue.load(); }
    bool isRunning() const { return m_running.load(); }
    // Waits for the worker to end.
    void wait();

protected:
    // Runs work on a new thread with the running flag set. What work answers is called once both flags are
    // cleared. False when a run is under way or no thread could be started.
    using Work = std::function<std::function<void()>(const std::atomic<bool>& gbContinue)>;
    bool launch(Work work);

private:
    std::atomic<bool> m_gbContinue{false};
    std::atomic<bool> m_running{false};
    std::mutex m_mutex; // launch and wait
    std::thread m_thread;
};
