/*
 * Spreads one loop at a time over the kept threads and the calling thread, which takes part as
 * worker 0. run publishes the loop under m_mutex and raises m_generation; a worker that wakes
 * counts itself in m_busy and takes chunks in drain until m_next reaches m_count. Since the loop's
 * fields are shared, run must not be called from a body or from two threads at once.
 */
#include "analysis/ParallelFor.h"

#include <algorithm>
#include <system_error>

ParallelFor::ParallelFor(int threads) {
    const int wanted = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    for (int w = 1; w < wanted; ++w) {
        try {
            m_workers.emplace_back([this, w] { workerLoop(w); });
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
}

ParallelFor::~ParallelFor() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

void ParallelFor::drain(int worker) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_next >= m_count) return;
        const qsizetype begin = m_next;
        const qsizetype end = std::min(m_count, begin + m_chunk);
        m_next = end;
        const Body* body = m_body;
        // The lock is dropped so that bodies run side by side; body was copied while it was held.
        lock.unlock();
        (*body)(worker, begin, end);
        lock.lock();
    }
}

void ParallelFor::workerLoop(int worker) {
    quint64 seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
            ++m_busy;
        }
        drain(worker);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_busy;
        }
        m_done.notify_one();
    }
}

void ParallelFor::run(qsizetype count, qsizetype chunk, const Body& body) {
    if (count <= 0) return;
    if (m_workers.empty() || count <= chunk) {
        body(0, 0, count);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_body = &body;
        m_count = count;
        m_chunk = std::max<qsizetype>(1, chunk);
        m_next = 0;
        ++m_generation;
    }
    m_wake.notify_all();
    drain(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    // A worker that wakes late, with no new loop set, finds m_next at m_count and leaves drain
    // without touching m_body.
    m_done.wait(lock, [&] { return m_busy == 0 && m_next >= m_count; });
    m_body = nullptr;
}
