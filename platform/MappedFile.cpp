#include "platform/MappedFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <mutex>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A mapped file that another program cuts short while it is read would end the program with SIGBUS. The
// pages it no longer has read as zeros instead, and the read that saw them is refused.
struct GuardedRange {
    std::atomic<quintptr> begin{0};
    std::atomic<quintptr> end{0};
    std::atomic<bool> cutShort{false};
};
std::array<GuardedRange, 32> g_ranges;
struct sigaction g_previous;

void onBusError(int signal, siginfo_t* info, void* context) {
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr address = quintptr(info->si_addr);
    for (GuardedRange& r : g_ranges) {
        const quintptr begin = r.begin.load(), end = r.end.load();
        if (!begin || address < begin || address >= end) continue;
        const quintptr from = address / page * page;
        void* zeros = mmap(reinterpret_cast<void*>(from), size_t(end - from), PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        r.cutShort.store(true);
        return;
    }
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction)
        return g_previous.sa_sigaction(signal, info, context);
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) return g_previous.sa_handler(signal);
    std::signal(SIGBUS, SIG_DFL);
    std::raise(SIGBUS);
}

GuardedRange* guard(const uchar* begin, qint64 size) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previous);
    });
    for (GuardedRange& r : g_ranges) {
        quintptr expected = 0;
        if (r.begin.compare_exchange_strong(expected, quintptr(begin))) {
            r.cutShort.store(false);
            r.end.store(quintptr(begin) + quintptr(size));
            return &r;
        }
    }
    return nullptr;
}

} // namespace
#endif

MappedFile::~MappedFile() {
    m_bytes.clear();
    if (m_map) m_file.unmap(m_map);
#ifdef Q_OS_UNIX
    if (auto* r = static_cast<GuardedRange*>(m_guard)) {
        r->end.store(0);
        r->begin.store(0);
    }
#endif
}

bool MappedFile::open(const QString& path) {
    if (openMapped(path)) return true;
    if (!m_file.isOpen()) return false;
    // Pipes, files the system cannot map and an address space too small for the file are read as they are.
    m_bytes = m_file.readAll();
    return m_file.error() == QFileDevice::NoError;
}

bool MappedFile::openMapped(const QString& path) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = m_file.size();
    if (size > 0 && size <= qint64(std::numeric_limits<qsizetype>::max()))
        m_map = m_file.map(0, size, QFileDevice::MapPrivateOption);
#ifdef Q_OS_UNIX
    // Only a file that can be guarded is read mapped.
    if (m_map && !(m_guard = guard(m_map, size))) {
        m_file.unmap(m_map);
        m_map = nullptr;
    }
#endif
    if (!m_map) return false;
    m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(m_map), qsizetype(size));
    return true;
}

bool MappedFile::cutShort() const {
#ifdef Q_OS_UNIX
    if (auto* r = static_cast<GuardedRange*>(m_guard)) return r->cutShort.load();
#endif
    return false;
}

void MappedFile::releaseBefore(qint64 offset) {
#ifdef Q_OS_UNIX
    if (!m_map) return;
    static const qint64 page = qint64(sysconf(_SC_PAGESIZE));
    const qint64 end = std::min(offset, size()) / page * page;
    if (end <= m_released) return;
    // The mapping is private and never written, so dropped pages read back from the file unchanged.
    madvise(m_map + m_released, size_t(end - m_released), MADV_DONTNEED);
    m_released = end;
#else
    Q_UNUSED(offset);
#endif
}

void MappedFile::releaseRange(qint64 from, qint64 to) {
#ifdef Q_OS_UNIX
    if (!m_map) return;
    static const qint64 page = qint64(sysconf(_SC_PAGESIZE));
    const qint64 begin = std::max<qint64>(from, 0) + page - 1, end = std::min(to, size()) / page * page;
    if (begin / page * page < end)
        madvise(m_map + begin / page * page, size_t(end - begin / page * page), MADV_DONTNEED);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}
