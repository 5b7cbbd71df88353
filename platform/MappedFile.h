#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

// How far a long read has come: bytes read of bytes in all. Answers false when the reader is to stop.
using ReadProgress = std::function<bool(qint64 bytesRead, qint64 bytesInAll)>;

// A file's bytes for one reading pass from front to back. The file is mapped, not copied, and the pages
// already read can be given back as the reader moves on, so that the file and what is read from it are
// never both held whole. Where the file cannot be mapped it is read into memory.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    bool open(const QString& path); // false when the file cannot be read
    // open, but only mapped: false also when the file cannot be mapped (nothing is then read).
    bool openMapped(const QString& path);
    // The bytes, valid while this object lives.
    const QByteArray& bytes() const { return m_bytes; }
    qint64 size() const { return m_bytes.size(); }
    // The bytes before offset will not be read again (they would be read back from the file if they were).
    void releaseBefore(qint64 offset);
    // The whole pages of [from, to) will not be read again; safe from several threads on ranges apart.
    void releaseRange(qint64 from, qint64 to);
    // The file was cut short by another program while it was mapped: what it lost read as zeros.
    bool cutShort() const;

private:
    QFile m_file;
    uchar* m_map = nullptr;
    void* m_guard = nullptr; // the range the bus-error handler knows the mapping by
    QByteArray m_bytes;
    qint64 m_released = 0;
};
