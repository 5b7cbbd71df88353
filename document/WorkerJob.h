#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

// A job on a worker thread of its own, with its own running flag: the work polls the flag, and its result is
// handed to the callback on the worker once the flags are down.
class WorkerJob {
public:
    WorkerJob() = default;
    ~WorkerJob() { // cancels and joins
        cancel();
        wait();
    }
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    // False when a job runs already or no thread could be started.
    template <typename Result>
    bool start(std::function<Result(const std::atomic<bool>& running)> work, std::function<void(Result)> finished) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running.load()) return false;
        if (m_thread.joinable()) m_thread.join();
        m_gbContinue.store(true);
        m_running.store(true);
        try {
            m_thread = std::thread([this, work = std::move(work), finished = std::move(finished)] {
                Result result = work(m_gbContinue);
                m_gbContinue.store(false);
                m_running.store(false);
                if (finished) finished(std::move(result));
            });
        } catch (const std::system_error&) {
            m_gbContinue.store(false);
            m_running.store(false);
            return false;
        }
        return true;
    }
    // Clears the running flag: the work ends soon.
    void cancel() { m_gbContinue.store(false); }
    bool gbContinue() const { return m_gbContinue.load(); }
    bool isRunning() const { return m_running.load(); }
    void wait() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::atomic<bool> m_gbContinue{false};
    std::atomic<bool> m_running{false};
    std::mutex m_mutex; // start and wait
    std::thread m_thread;
};
