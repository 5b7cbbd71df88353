/*
 * Answers questions about single blocks from two compact tables, the runs of blocks and each row's
 * first and last block. A layout is built by reset(), then setSpan() for the rows and setBlocks()
 * for the runs; reset() must come first because it sizes the spans. Positions and height searches
 * read the runs alone, while membership comes from the spans. The const readers fill mutable
 * caches as they go, so they change state behind a const object.
 */
#include "views/DrawBoxArray.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// When this many gathered row lists are held, the next new one empties the cache.
constexpr size_t kCachedBlocks = 64;
}

// Each row starts with the span {0, -1}, which holds no block, until setSpan() gives it a real
// one.
void DrawBoxArray::reset(const SequenceArray& shown) {
    m_blockCount = 0;
    m_runs.clear();
    m_rows = shown;
    m_span.assign(shown.size(), {0, -1});
    m_rowIndex.clear(); // made when first asked for
    m_rowsCache.clear();
    m_allRows.resize(shown.size());
    std::iota(m_allRows.begin(), m_allRows.end(), 0);
}

// An empty list answers false even against an empty layout. Pointers are compared, so a row edited
// in place still counts as the same.
bool DrawBoxArray::sameRows(const SequenceArray& shown) const {
    if (shown.size() != m_rows.size() || shown.empty()) return false;
    for (size_t r = 0; r < shown.size(); ++r)
        if (shown[r] != m_rows[r]) return false;
    return true;
}

// Only cached blocks whose membership flips are dropped: a span going from 0..4 to 0..6 drops
// blocks 5 and 6 and keeps the lists of 0 to 4.
void DrawBoxArray::setSpan(qint64 r, qint64 first, qint64 last) {
    std::pair<qint64, qint64>& span = m_span[size_t(r)];
    if (span.first == first && span.second == last) return;
    const std::pair<qint64, qint64> old = span;
    span = {first, last};
    auto in = [](const std::pair<qint64, qint64>& s, qint64 b) { return s.first <= b && b <= s.second; };
    for (auto it = m_rowsCache.begin(); it != m_rowsCache.end();)
        it = in(old, it->first) != in(span, it->first) ? m_rowsCache.erase(it) : std::next(it);
}

// m_rowsCache can stay, as its lists follow from the spans and not from the runs.
void DrawBoxArray::setBlocks(qint64 blockCount, std::vector<Run> runs, qint64 lineHeight) {
    m_blockCount = blockCount;
    m_runs = std::move(runs);
    m_lineHeight = lineHeight;
}

const DrawBoxArray::Run& DrawBoxArray::runOf(qsizetype b) const {
    // Finds the first run starting after b and steps back one: with runs starting at 0, 5 and 9,
    // block 6 finds 9 and gets 5. A run must start at or before b, so b has to be a valid block.
    auto it =
        std::upper_bound(m_runs.begin(), m_runs.end(), qint64(b), [](qint64 v, const Run& r) { return v < r.first; });
    return *std::prev(it);
}

DrawBoxDic DrawBoxArray::operator[](qsizetype b) const {
    const Run& run = runOf(b);
    DrawBoxDic d;
    d.rows = run.rows;
    // Heights count up from the run's last block: with last 9, yLast 100 and step 60, block 7
    // stands at 100 + 2 x 60 = 220.
    d.y = saturatingAdd(run.yLast, saturatingMul(run.last - qint64(b), run.step));
    d.deltaY = saturatingMul(run.rows + 1, m_lineHeight);
    return d;
}

template <typename In>
std::pair<qint64, qint64> DrawBoxArray::blocksOfRun(const Run& run, double lo, double hi, In in) const {
    // k counts from the run's last block backwards, so a greater k is an earlier block.
    const qint64 n = run.last - run.first + 1;
    auto bottom = [&](qint64 k) { return double(saturatingAdd(run.yLast, saturatingMul(k, run.step))); };
    qint64 kMin = 0, kMax = n - 1;
    if (run.step != 0) {
        // Block last - k stands at yLast + k x step: the stretch from the heights, widened by one
        // against rounding, then trimmed to the blocks that do pass.
        const double step = double(run.step), yLast = double(run.yLast);
        // The clamp comes before the conversion to qint64, which a very distant height could
        // otherwise overflow. A negative step swaps the two ends, hence the min and max below.
        const double kA = std::clamp((lo - yLast) / step, -1.0, double(n)),
                     kB = std::clamp((hi - yLast) / step, -1.0, double(n));
        kMin = std::max<qint64>(0, qint64(std::floor(std::min(kA, kB))) - 1);
        kMax = std::min<qint64>(n - 1, qint64(std::ceil(std::max(kA, kB))) + 1);
    }
    // Trimming from both ends is enough only because in() holds on one unbroken stretch. With step
    // 0 the blocks share one height, so they all pass or all fail.
    while (kMin <= kMax && !in(bottom(kMin)))
        ++kMin;
    while (kMax >= kMin && !in(bottom(kMax)))
        --kMax;
    if (kMin > kMax) return {0, -1};
    // Back to block numbers, which reverses the ends: last 9 with k from 1 to 3 gives blocks 6 to
    // 8.
    return {run.last - kMax, run.last - kMin};
}

std::pair<qint64, qint64> DrawBoxArray::blocksMeeting(double a0, double a1) const {
    // These values already give first > last if no run matches.
    qint64 first = -1, last = -2;
    for (const Run& run : m_runs) {
        const double h = double(run.rows) * double(m_lineHeight);
        // Edges that merely touch do not meet: for 100 to 200 and h = 50, a bottom at 60 counts
        // but one at 50 or 200 does not. The last test below catches a block that spans the whole
        // range.
        auto inside = [&](double y) { return a0 < y && y < a1; };
        const auto [b1, b2] = blocksOfRun(run, a0 - h, a1, [&](double bottom) {
            return inside(bottom) || inside(bottom + h) || (bottom <= a0 && bottom + h >= a1);
        });
        if (b1 > b2) continue;
        if (first < 0) first = b1;
        // The answer is one range over the runs, so blocks between its ends need not meet the
        // heights themselves.
        last = std::max(last, b2);
    }
    return {first, last};
}

qint64 DrawBoxArray::firstBlockAt(double y) const {
    for (const Run& run : m_runs) {
        const double h = double(run.rows) * double(m_lineHeight);
        // The bottom edge belongs to the block and the top edge does not, so a height shared by
        // two touching blocks falls in one.
        const auto [b1, b2] = blocksOfRun(run, y - h, y, [&](double bottom) { return bottom <= y && y < bottom + h; });
        if (b1 <= b2) return b1;
    }
    return -1;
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
    // This ends the life of references handed out earlier, so a caller must not keep one across
    // another call.
    if (m_rowsCache.size() >= kCachedBlocks) m_rowsCache.clear();
    std::vector<qint32> rows;
    rows.reserve(size_t(n));
    // Rows are gathered in ascending order, which the binary search in indexInBlock() needs.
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
    if (m_rowIndex.empty() && !m_rows.empty()) {
        m_rowIndex.reserve(m_rows.size());
        // If an object is listed twice, emplace keeps its first index.
        for (size_t r = 0; r < m_rows.size(); ++r)
            m_rowIndex.emplace(m_rows[r].get(), qint64(r));
    }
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
