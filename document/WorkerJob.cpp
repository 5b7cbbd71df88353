/*
 * Runs one job at a time on its own thread; a mutex serialises starting and joining, and two
 * atomic flags carry cancellation and progress.
 */
#include "document/WorkerJob.h"

#include <system_error>

WorkerJob::~WorkerJob() {
    cancel();
    wait();
}

bool WorkerJob::launch(Work work) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running.load()) return false;
    // A finished run leaves its thread joinable, and assigning over a joinable std::thread would
    // terminate the program.
    if (m_thread.joinable()) m_thread.join();
    m_gbContinue.store(true);
    m_running.store(true);
    try {
        m_thread = std::thread([this, work = std::move(work)] {
            const std::function<void()> then = work(m_gbContinue);
            m_gbContinue.store(false);
            m_running.store(false);
            if (then) then();
        });
    } catch (const std::system_error&) {
        m_gbContinue.store(false);
        m_running.store(false);
        return false;
    }
    return true;
}

void WorkerJob::wait() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable()) m_thread.join();
}
