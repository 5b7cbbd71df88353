#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

// One job's worker thread with the job's own running flag: started per request, cancelled by clearing
// the flag, joined on wait and on destruction.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread() {
        cancel();
        wait();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs body on a new thread with the flag set; the flag is cleared when body returns, before `after`
    // runs. False when a body runs already or no thread could be started.
    bool start(std::function<void(const std::atomic<bool>& gbContinue)> body, std::function<void()> after = {}) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running.load()) return false;
        if (m_thread.joinable()) m_thread.join();
        m_gbContinue.store(true);
        m_running.store(true);
        try {
            m_thread = std::thread([this, body = std::move(body), after = std::move(after)] {
                body(m_gbContinue);
                m_gbContinue.store(false);
                m_running.store(false);
                if (after) after();
            });
        } catch (const std::system_error&) {
            m_gbContinue.store(false);
            m_running.store(false);
            return false;
        }
        return true;
    }
    // The same, for work with a result: it is handed to `finished` on the worker once the flags are down.
    template <typename Result>
    bool start(std::function<Result(const std::atomic<bool>& running)> work, std::function<void(Result)> finished) {
        auto result = std::make_shared<std::optional<Result>>();
        return start([work = std::move(work), result](const std::atomic<bool>& running) { *result = work(running); },
                     [result, finished = std::move(finished)] {
                         if (finished) finished(std::move(**result));
                     });
    }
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
    std::mutex m_mutex;
    std::thread m_thread;
};
