#pragma once

#include "formats/DocumentArchive.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <functional>

// What a file reader gives: the rows it read and the alerts to show. A failed read gives no rows.
struct RowsRead {
    SequenceArray rows;
    std::vector<Diagnostic> alerts;
    bool failed = false;    // the file could not be read or is not of the reader's kind
    bool cancelled = false; // the read was stopped before the end (failed, with no alert)

    void fail(const QString& key, const QString& detail) {
        rows.clear();
        failed = true;
        alerts.push_back({key, detail});
    }
};

// The whole file, or false when it cannot be read.
bool readWholeFile(const QString& path, QByteArray* out);
// The rows that reader makes of the whole file, named after it; a "cannotRead" failure when it cannot be read.
RowsRead readWholeFileWith(const QString& path, RowsRead (*reader)(const QByteArray& bytes, const QString& name));
// Hands the file to sink in chunks; false when it cannot be read. *size is the file's size. progress hears of
// each chunk; when it answers false the read stops and *cancelled is set.
bool readFileChunks(const QString& path, const std::function<void(const char*, qsizetype)>& sink,
                    qint64* size = nullptr, const ReadProgress& progress = {}, bool* cancelled = nullptr);
// readFileChunks for a reader with feed and finish: its rows, a "cannotRead" failure, or a cancelled read.
template <typename Reader> RowsRead readChunksWith(Reader& reader, const QString& path, const ReadProgress& progress) {
    bool cancelled = false;
    RowsRead r;
    if (!readFileChunks(
            path, [&](const char* p, qsizetype n) { reader.feed(p, n); }, nullptr, progress, &cancelled)) {
        r.fail(QStringLiteral("cannotRead"), path);
        return r;
    }
    if (cancelled) {
        r.failed = r.cancelled = true;
        return r;
    }
    return reader.finish();
}

// A row's name from the file's name: the name without its extension.
QString rowNameForPath(const QString& path);
// Text bytes of a name or comment: UTF-8 when they are valid UTF-8, else one character per byte.
QString nameText(const char* p, qsizetype n);

// Residue bytes of the older format: printable ASCII and tabs (its blanks are gaps). Appends the rest of p[0..n)
// to residues and counts the bytes left out.
void appendResidues(QByteArray& residues, const char* p, qsizetype n, qint64* dropped);
// Appends the residues of p[0..n) for a document of the sequence type (isResidueOf): blanks and tabs are left out
// as layout, any other byte that is no residue is left out and counted.
void appendResidues(QByteArray& residues, const char* p, qsizetype n, qint64 bioProperty, qint64* dropped);
// That appendResidues, counted only: how many residues it would append (and the bytes left out are counted).
qsizetype countResidues(const char* p, qsizetype n, qint64 bioProperty, qint64* dropped);
// That appendResidues into memory that holds countResidues bytes at to: the end of what was written.
char* copyResidues(char* to, const char* p, qsizetype n, qint64 bioProperty);
inline bool isResidueByte(uchar c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t';
}
class TextDecoder;
// The "notText" failure of a text reader whose file is no text: the alert names what it seems to be.
void failAsNoText(RowsRead& r, const TextDecoder& decoder);
// The "nonResidues" alert for a count of left-out bytes (none for 0).
void noteDroppedBytes(std::vector<Diagnostic>& alerts, qint64 dropped);

// Moves the row's leading run of c into gFrontSpace; with dropTrailing its trailing run of c goes too.
void moveLeadingRun(Sequence& row, char c, bool dropTrailing);

// The four bytes of a big-endian number at p.
inline quint32 be32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}
inline quint16 be16(const uchar* p) {
    return quint16(quint16(p[0]) << 8 | p[1]);
}

// Bounds-checked big-endian reads over a byte array.
class ByteView {
public:
    explicit ByteView(const QByteArray& bytes)
        : m_p(reinterpret_cast<const uchar*>(bytes.constData())), m_size(bytes.size()) {}
    qint64 size() const { return m_size; }
    // Whether n bytes from offset lie inside the bytes (no overflow for any inputs).
    bool holds(qint64 offset, qint64 n) const {
        return offset >= 0 && n >= 0 && offset <= m_size && n <= m_size - offset;
    }
    const uchar* at(qint64 offset) const { return m_p + offset; }
    quint32 u32(qint64 offset) const { return be32(m_p + offset); }
    quint16 u16(qint64 offset) const { return be16(m_p + offset); }
    uchar u8(qint64 offset) const { return m_p[offset]; }

private:
    const uchar* m_p;
    qint64 m_size;
};

inline bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The next CR or LF of a chunk from p on, or the chunk's end. Remembers its last finds, so
// that a chunk is scanned once however its lines end.
class LineEnds {
public:
    explicit LineEnds(const char* end) : m_end(end) {}
    const char* next(const char* p) {
        if (!m_lf || m_lf < p) m_lf = find(p, '\n');
        if (!m_cr || m_cr < p) m_cr = find(p, '\r');
        return std::min(m_lf, m_cr);
    }

private:
    const char* find(const char* p, char c) const {
        const void* f = std::memchr(p, c, size_t(m_end - p));
        return f ? static_cast<const char*>(f) : m_end;
    }
    const char* m_end;
    const char* m_lf = nullptr;
    const char* m_cr = nullptr;
};

// A base call of a trace file: residue bytes as they are, any other byte as "N" (counted).
inline char baseCall(uchar c, qint64* replaced) {
    if (isResidueByte(c) && c != '\t') return char(c);
    ++*replaced;
    return 'N';
}
// The "replacedBases" alert for a count of base calls read as N (none for 0).
void noteReplacedBases(std::vector<Diagnostic>& alerts, qint64 replaced);

// The four channels of a trace, in the order A, C, G, T.
struct TraceChannels {
    std::vector<SeqSample> channel[4];
};
// A trace read: the row with its peak positions and channels; samples from the channels.
SequencePtr makeTraceRow(const QString& name, QByteArray bases, std::vector<SeqPos> positions, TraceChannels channels,
                         qint64 version);
