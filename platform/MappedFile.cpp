#include "platform/MappedFile.h"

#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

MappedFile::~MappedFile() {
    m_bytes.clear();
    if (m_map) m_file.unmap(m_map);
}

bool MappedFile::open(const QString& path) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = m_file.size();
    if (size > 0 && size <= qint64(std::numeric_limits<qsizetype>::max()))
        m_map = m_file.map(0, size, QFileDevice::MapPrivateOption);
    if (m_map) {
        m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(m_map), qsizetype(size));
        return true;
    }
    // Pipes, files the system cannot map and an address space too small for the file are read as they are.
    m_bytes = m_file.readAll();
    return m_file.error() == QFileDevice::NoError;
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
