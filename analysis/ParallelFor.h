#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few worker threads kept for many short parallel loops (one per joining step of a tree), so that a
// loop costs a wake-up, not a thread start. Each loop hands out chunks of its range from a shared counter.
class ParallelFor {
public:
    // threads 0: one per processor; fewer start when the system refuses more.
    explicit ParallelFor(int threads = 0);
    ~ParallelFor();
    ParallelFor(const ParallelFor&) = delete;
    ParallelFor& operator=(const ParallelFor&) = delete;

    int threads() const { return int(m_workers.size()) + 1; }

    using Body = std::function<void(int worker, qsizetype begin, qsizetype end)>;
    // Runs body over [0, count) in chunks of at most chunk; worker is 0 .. threads() - 1. Returns when all is done.
    void run(qsizetype count, qsizetype chunk, const Body& body);

private:
    void workerLoop(int worker);
    void drain(int worker);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const Body* m_body = nullptr;
    qsizetype m_count = 0, m_chunk = 1, m_next = 0;
    quint64 m_generation = 0;
    int m_busy = 0;
    bool m_stop = false;
};
