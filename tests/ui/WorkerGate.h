#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace alxtest {

// Holds a find's worker at its first progress report (its first row searched) until the test releases it.
class WorkerGate {
public:
    ~WorkerGate() { release(); }
    std::function<void(double)> hook() {
        return [this](double) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_reached) return;
            m_reached = true;
            m_cv.notify_all();
            m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
        };
    }
    // True once the worker waits at the gate (within 10 s).
    bool waitReached() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_reached; });
    }
    void release() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_reached = false, m_released = false;
};

} // namespace alxtest
