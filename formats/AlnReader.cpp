#include "formats/AlnReader.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Files from this size on are read mapped, the lines after the first block on workers.
constexpr qint64 kWorkersFrom = qint64(16) << 20;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The first blank or tab of p[i..n), or n: a row line's residues are taken 16 bytes at a time.
qsizetype blankFrom(const char* p, qsizetype i, qsizetype n) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab)));
        if (hits) return i + std::countr_zero(unsigned(hits));
    }
#endif
    while (i < n && !isBlank(p[i]))
        ++i;
    return i;
}
// The first CR or LF of [p, end), or end: row lines are short, so this is looked for inline, 16 bytes at a time.
const char* lineEndFrom(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (hits) return p + std::countr_zero(unsigned(hits));
    }
#endif
    while (p < end && !isLineEnd(*p))
        ++p;
    return p;
}
} // namespace

void AlnReader::feed(const char* p, qsizetype n) {
    m_decoder.feed(p, n, [this](const char* q, qsizetype m) { read(q, m); });
}

void AlnReader::read(const char* p, qsizetype n) {
    const char* start = p;
    const char* end = p + n;
    const qint64 base = m_fed;
    m_fed += n;
    if (m_afterCR && p < end && *p == '\n') ++p;
    m_afterCR = false;
    while (p < end) {
        const char* e = lineEndFrom(p, end);
        if (e == end) {
            m_carry.append(p, qsizetype(end - p));
            return;
        }
        m_consumed = base + (p - start);
        if (m_carry.isEmpty()) {
            line(p, qsizetype(e - p));
        } else {
            m_carry.append(p, qsizetype(e - p));
            line(m_carry.constData(), m_carry.size());
            m_carry.clear();
        }
        p = e + 1;
        if (*e == '\r') {
            if (p == end)
                m_afterCR = true;
            else if (*p == '\n')
                ++p;
        }
    }
}

void AlnReader::line(const char* p, qsizetype n) {
    if (!m_headerSeen) {
        // Blank lines before the header, then the header itself.
        for (qsizetype i = 0; i < n; ++i)
            if (!isBlank(p[i])) {
                m_headerSeen = true;
                return;
            }
        return;
    }
    RowLine l;
    if (!rowLine(p, n, &l)) return;
    const qsizetype row = rowFor(p, l.nameEnd);
    m_rowLineLength = n;
    appendResidues(m_result.rows[size_t(row)]->gSequence(), p + l.from, l.to - l.from, m_bioProperty, &m_dropped);
}

bool AlnReader::rowLine(const char* p, qsizetype n, RowLine* out) {
    if (n == 0 || isBlank(p[0])) return false; // blank and conservation lines
    const qsizetype nameEnd = blankFrom(p, 0, n);
    qsizetype from = nameEnd;
    while (from < n && isBlank(p[from]))
        ++from;
    const qsizetype to = blankFrom(p, from, n);
    if (from == nameEnd || to == from) return false; // no residues after the name
    *out = {nameEnd, from, to};
    return true;
}

qsizetype AlnReader::knownRow(const char* name, qsizetype n, qsizetype next) const {
    // Blocks repeat the rows in one order: the row after the last one is the likely one.
    if (next < qsizetype(m_names.size())) {
        const std::string& s = m_names[size_t(next)];
        if (qsizetype(s.size()) == n && std::equal(name, name + n, s.data())) return next;
    }
    const auto it = m_index.constFind(QByteArray::fromRawData(name, n));
    return it != m_index.constEnd() ? it.value() : -1;
}

qsizetype AlnReader::rowFor(const char* name, qsizetype n) {
    qsizetype i = knownRow(name, n, m_next);
    if (i < 0) {
        auto row = std::make_shared<Sequence>(m_date);
        row->gSequenceName() = nameText(name, n);
        i = qsizetype(m_names.size());
        m_names.emplace_back(name, size_t(n));
        m_index.insert(QByteArray(name, n), i);
        m_result.rows.push_back(std::move(row));
    } else if (!m_reserved) {
        reserveRows();
    }
    m_next = i + 1 == qsizetype(m_names.size()) ? 0 : i + 1;
    return i;
}

void AlnReader::reserveRows() {
    // The first block is read: the rest of the text holds about as many blocks again per
    // byte, so each row is sized once instead of growing by copies.
    m_reserved = true;
    if (m_expected <= m_consumed || m_consumed <= 0) return;
    const double blocks = double(m_expected) / double(m_consumed);
    for (const auto& row : m_result.rows) {
        QByteArray& s = row->gSequence();
        const double want = double(s.size()) * blocks * 1.05 + 64;
        if (want < double(m_expected)) s.reserve(qsizetype(want));
    }
}

RowsRead AlnReader::finish() {
    m_decoder.finish([this](const char* q, qsizetype m) { read(q, m); });
    if (m_decoder.refused()) {
        // Not text at all: that is the answer, not a cut-short alignment.
        failAsNoText(m_result, m_decoder);
        RowsRead out = std::move(m_result);
        m_result = RowsRead();
        return out;
    }
    bool cutInLine = false;
    if (!m_carry.isEmpty()) {
        // A last line without its line end is whole only when it is a conservation line as long as the rows'.
        const bool header = !m_headerSeen;
        line(m_carry.constData(), m_carry.size());
        cutInLine = (header && m_headerSeen) || !isBlank(m_carry[0]) || m_carry.size() < m_rowLineLength;
    }
    m_carry.clear();
    const SequenceArray& rows = m_result.rows;
    const bool ragged = std::any_of(rows.begin(), rows.end(), [&](const SequencePtr& row) {
        return row->gSequence().size() != rows.front()->gSequence().size();
    });
    if (cutInLine || ragged) {
        m_result = RowsRead();
        RowsRead out;
        out.fail(QStringLiteral("alnCutShort"), cutInLine ? QStringLiteral("The last line stops before its end.")
                                                          : QStringLiteral("Its rows end at different columns."));
        return out;
    }
    for (const auto& row : m_result.rows) {
        moveLeadingRun(*row, '-', true);
        row->gSequence().squeeze();
    }
    noteDroppedBytes(m_result.alerts, m_dropped);
    RowsRead out = std::move(m_result);
    m_result = RowsRead();
    return out;
}

// Lines of the text after the first block, read on one worker: counted first, then copied into the rows.
struct AlnReader::Part {
    qint64 from = 0, to = 0;
    std::vector<qsizetype> residues; // of each row, counted
    std::vector<char*> at;           // where each row's residues go next
    qint64 dropped = 0;
    qsizetype lastRowLine = -1; // the length of the last row line, if any
    bool irregular = false;     // a new name or a NUL: the text is read as feed reads it
};

void AlnReader::readPart(MappedFile& file, Part& part, bool count, std::atomic<bool>& stop,
                         std::atomic<qint64>& done) const {
    constexpr qint64 kStep = 1 << 20;
    const char* text = file.bytes().constData();
    qint64 dropped = 0;
    qsizetype next = 0;
    for (qint64 stepFrom = part.from; stepFrom < part.to && !stop.load(std::memory_order_relaxed);) {
        // Whole lines of about a step.
        qint64 stepTo = std::min(part.to, stepFrom + kStep);
        while (stepTo < part.to && !isLineEnd(text[stepTo - 1]))
            ++stepTo;
        const char* p = text + stepFrom;
        const char* end = text + stepTo;
        if (count && std::memchr(p, 0, size_t(end - p))) {
            part.irregular = true;
            stop.store(true);
            return;
        }
        while (p < end) {
            const char* e = lineEndFrom(p, end);
            RowLine l;
            if (rowLine(p, qsizetype(e - p), &l)) {
                const qsizetype row = knownRow(p, l.nameEnd, next);
                if (row < 0) {
                    part.irregular = true;
                    stop.store(true);
                    return;
                }
                next = row + 1 == qsizetype(m_names.size()) ? 0 : row + 1;
                if (count) {
                    part.residues[size_t(row)] += countResidues(p + l.from, l.to - l.from, m_bioProperty, &dropped);
                    part.lastRowLine = qsizetype(e - p);
                } else {
                    char*& at = part.at[size_t(row)];
                    at = copyResidues(at, p + l.from, l.to - l.from, m_bioProperty);
                }
            }
            p = e + 1;
        }
        file.releaseRange(stepFrom, stepTo);
        done.fetch_add(stepTo - stepFrom, std::memory_order_relaxed);
        stepFrom = stepTo;
    }
    if (count) part.dropped = dropped;
}

bool AlnReader::readParts(MappedFile& file, qint64 from, qint64 to, const ReadProgress& progress, bool* cancelled) {
    const char* text = file.bytes().constData();
    const int workers = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
    std::vector<Part> parts{size_t(workers)};
    qint64 start = from;
    for (int w = 0; w < workers; ++w) {
        qint64 end = w + 1 == workers ? to : from + (to - from) * (w + 1) / workers;
        while (end < to && !isLineEnd(text[end - 1]))
            ++end;
        end = std::max(end, start);
        parts[size_t(w)].from = start;
        parts[size_t(w)].to = end;
        parts[size_t(w)].residues.assign(m_names.size(), 0);
        start = end;
    }
    std::atomic<bool> stop{false};
    std::atomic<qint64> done{0};
    // Both passes on the workers; this thread tells of the progress and stops them when asked to.
    auto run = [&](bool count) {
        std::vector<std::thread> threads;
        for (Part& part : parts)
            threads.emplace_back([&, count] { readPart(file, part, count, stop, done); });
        const qint64 all = 2 * (to - from);
        while (!stop.load() && done.load() < (count ? all / 2 : all)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (progress && !progress(from + done.load() / 2, file.size())) {
                stop.store(true);
                *cancelled = true;
            }
        }
        for (std::thread& t : threads)
            t.join();
    };
    run(true);
    if (*cancelled || std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.irregular; })) return false;
    for (size_t r = 0; r < m_names.size(); ++r) {
        QByteArray& s = m_result.rows[r]->gSequence();
        qsizetype size = s.size();
        for (const Part& part : parts)
            size += part.residues[r];
        const qsizetype had = s.size();
        s.resize(size);
        char* at = s.data() + had;
        for (Part& part : parts) {
            part.at.push_back(at);
            at += part.residues[r];
        }
    }
    run(false);
    if (*cancelled) return false;
    for (const Part& part : parts) {
        m_dropped += part.dropped;
        if (part.lastRowLine >= 0) m_rowLineLength = part.lastRowLine;
    }
    m_fed += to - from;
    return true;
}

RowsRead AlnReader::readMapped(MappedFile& file, const ReadProgress& progress, bool* cancelled) {
    const char* text = file.bytes().constData();
    const qint64 size = file.size();
    qint64 cut = 0;
    auto feedTo = [&](qint64 to) {
        feed(text + cut, qsizetype(to - cut));
        file.releaseBefore(to);
        cut = to;
        if (progress && !progress(cut, size)) *cancelled = true;
    };
    // As feed reads it, in pieces that end with a line, up to the end of the first block.
    while (cut < size && !*cancelled && !(m_reserved && m_decoder.plain() && m_carry.isEmpty() && !m_afterCR)) {
        const qint64 to = std::min(size, cut + (1 << 16));
        const void* lf = to < size ? std::memchr(text + to, '\n', size_t(size - to)) : nullptr;
        feedTo(lf ? static_cast<const char*>(lf) - text + 1 : size);
    }
    // The lines up to the last line end on workers; the rest as feed reads it.
    qint64 last = size;
    while (last > cut && !isLineEnd(text[last - 1]))
        --last;
    if (!*cancelled && last - cut >= (1 << 22) && readParts(file, cut, last, progress, cancelled)) cut = last;
    // What the workers did not read (too little for them, or a text they leave to feed) is read as feed reads it.
    if (!*cancelled && cut < size) feedTo(size);
    if (*cancelled) {
        RowsRead r;
        r.failed = r.cancelled = true;
        return r;
    }
    RowsRead r = finish();
    if (file.cutShort()) {
        r = RowsRead();
        r.fail(QStringLiteral("cannotRead"), QString());
    }
    return r;
}

RowsRead readAlnFile(const QByteArray& text, qint64 bioProperty) {
    AlnReader reader(text.size(), bioProperty);
    reader.feed(text.constData(), text.size());
    return reader.finish();
}

RowsRead readAlnPath(const QString& path, qint64 bioProperty, const ReadProgress& progress) {
    MappedFile file;
    if (QFileInfo(path).size() >= kWorkersFrom && file.openMapped(path)) {
        AlnReader reader(file.size(), bioProperty);
        bool cancelled = false;
        RowsRead r = reader.readMapped(file, progress, &cancelled);
        if (r.failed && !r.cancelled && !r.alerts.empty() && r.alerts[0].key == QLatin1String("cannotRead"))
            r.alerts[0].detail = path;
        return r;
    }
    AlnReader reader(QFileInfo(path).size(), bioProperty);
    return readChunksWith(reader, path, progress);
}
