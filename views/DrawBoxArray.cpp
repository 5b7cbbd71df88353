#include "views/DrawBoxArray.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr size_t kCachedBlocks = 64;
}

void DrawBoxArray::reset(const SequenceArray& shown) {
    m_blockCount = 0;
    m_runs.clear();
    m_rows = shown;
    m_span.assign(shown.size(), {0, -1});
    m_rowIndex.clear();
    m_rowIndex.reserve(shown.size());
    for (size_t r = 0; r < shown.size(); ++r)
        m_rowIndex.emplace(shown[r].get(), qint64(r));
    m_rowsCache.clear();
    m_allRows.resize(shown.size());
    std::iota(m_allRows.begin(), m_allRows.end(), 0);
}

void DrawBoxArray::setBlocks(qint64 blockCount, std::vector<Run> runs, qint64 lineHeight) {
    m_blockCount = blockCount;
    m_runs = std::move(runs);
    m_lineHeight = lineHeight;
}

const DrawBoxArray::Run& DrawBoxArray::runOf(qsizetype b) const {
    auto it =
        std::upper_bound(m_runs.begin(), m_runs.end(), qint64(b), [](qint64 v, const Run& r) { return v < r.first; });
    return *std::prev(it);
}

DrawBoxDic DrawBoxArray::operator[](qsizetype b) const {
    const Run& run = runOf(b);
    DrawBoxDic d;
    d.rows = run.rows;
    d.y = saturatingAdd(run.yLast, saturatingMul(run.last - qint64(b), run.step));
    d.deltaY = saturatingMul(run.rows + 1, m_lineHeight);
    return d;
}

bool DrawBoxArray::holds(qsizetype b, qint64 r) const {
    if (r < 0 || r >= rowCount()) return false;
    const auto& [first, last] = m_span[size_t(r)];
    return first <= b && b <= last;
}

const std::vector<qint32>& DrawBoxArray::rowsOf(qsizetype b) const {
    static const std::vector<qint32> none;
    if (b < 0 || b >= size()) return none;
    const qint64 n = runOf(b).rows;
    if (n == rowCount()) return m_allRows;
    auto it = m_rowsCache.find(b);
    if (it != m_rowsCache.end()) return it->second;
    if (m_rowsCache.size() >= kCachedBlocks) m_rowsCache.clear();
    std::vector<qint32> rows;
    rows.reserve(size_t(n));
    for (qint64 r = 0; r < rowCount(); ++r)
        if (holds(b, r)) rows.push_back(qint32(r));
    return m_rowsCache.emplace(b, std::move(rows)).first->second;
}

SequenceArray DrawBoxArray::seqArray(qsizetype b) const {
    SequenceArray out;
    for (qint32 r : rowsOf(b))
        out.push_back(m_rows[size_t(r)]);
    return out;
}

qint64 DrawBoxArray::indexInBlock(qsizetype b, qint64 r) const {
    if (!holds(b, r)) return -1;
    if (runOf(b).rows == rowCount()) return r;
    const std::vector<qint32>& rows = rowsOf(b);
    return qint64(std::lower_bound(rows.begin(), rows.end(), qint32(r)) - rows.begin());
}

qint64 DrawBoxArray::rowOf(const Sequence* s) const {
    auto it = m_rowIndex.find(s);
    return it == m_rowIndex.end() ? -1 : it->second;
}

size_t DrawBoxArray::memoryBytes() const {
    size_t bytes = m_runs.capacity() * sizeof(Run) + m_span.capacity() * sizeof(m_span[0]) +
                   m_rows.capacity() * sizeof(SequencePtr) + m_allRows.capacity() * sizeof(qint32);
    // Hash nodes: key, value and next pointer, plus the bucket array.
    bytes += m_rowIndex.size() * (sizeof(void*) * 2 + sizeof(qint64)) + m_rowIndex.bucket_count() * sizeof(void*);
    for (const auto& entry : m_rowsCache)
        bytes += entry.second.capacity() * sizeof(qint32) + sizeof(entry);
    return bytes;
}
