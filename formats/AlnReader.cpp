#include "formats/AlnReader.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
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
    LineEnds ends(end);
    while (p < end) {
        const char* e = ends.next(p);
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
    if (n == 0 || isBlank(p[0])) return; // blank and conservation lines
    const qsizetype nameEnd = blankFrom(p, 0, n);
    qsizetype from = nameEnd;
    while (from < n && isBlank(p[from]))
        ++from;
    const qsizetype to = blankFrom(p, from, n);
    if (from == nameEnd || to == from) return; // no residues after the name
    const qsizetype row = rowFor(p, nameEnd);
    m_rowLineLength = n;
    appendResidues(m_result.rows[size_t(row)]->gSequence(), p + from, to - from, m_bioProperty, &m_dropped);
}

qsizetype AlnReader::rowFor(const char* name, qsizetype n) {
    // Blocks repeat the rows in one order: the row after the last one is the likely one.
    auto same = [&](qsizetype i) {
        const std::string& s = m_names[size_t(i)];
        return qsizetype(s.size()) == n && std::memcmp(s.data(), name, size_t(n)) == 0;
    };
    qsizetype i = -1;
    if (m_next < qsizetype(m_names.size()) && same(m_next)) {
        i = m_next;
    } else {
        const auto it = m_index.constFind(QByteArray::fromRawData(name, n));
        if (it != m_index.constEnd()) i = it.value();
    }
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

RowsRead readAlnFile(const QByteArray& text, qint64 bioProperty) {
    AlnReader reader(text.size(), bioProperty);
    reader.feed(text.constData(), text.size());
    return reader.finish();
}

RowsRead readAlnPath(const QString& path, qint64 bioProperty, const ReadProgress& progress) {
    AlnReader reader(QFileInfo(path).size(), bioProperty);
    return readChunksWith(reader, path, progress);
}
