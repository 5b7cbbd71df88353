#pragma once

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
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

// Runs work(reporter) on `threads` threads at once (0: one per processor; never more than `tasks`), the calling
// thread being the reporter; fewer start when the system refuses more. Returns when every one has returned.
template <typename Work> void runOnThreads(int threads, size_t tasks, const Work& work) {
    threads = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(tasks, 1)));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work, false);
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
    work(true);
    for (std::thread& t : pool)
        t.join();
}
