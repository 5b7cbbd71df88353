#include "analysis/DotBlot.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The loop works on padded strings: W sentinel bytes before X (0x00) and before Y (0x01), which match
// nothing, so the count of every diagonal starts at 0 and follows
//   count(x, y) = count(x - 1, y - 1) - m(x - 1, y - 1) + m(x + W - 1, y + W - 1)
// over padded window starts x in 1..nX, y in 1..nY. Counts are kept by diagonal d = y - x + nX, so that
// one row x touches a contiguous stretch of them; a change of "count >= T" opens or closes a run.
constexpr int kLanes = 32; // the most lanes of a row step; arrays are padded by as many

template <int N> struct Lanes;
template <> struct Lanes<16> { typedef unsigned char V __attribute__((vector_size(16))); };
template <> struct Lanes<32> { typedef unsigned char V __attribute__((vector_size(32))); };

// One row of byte counts, lanes of N bytes: c[y] += m(in[y]) - m(out[y]) for y in 1.. while a whole step fits;
// answers the first y not done. flip(y, opens) is called where "count >= T" changes.
template <int N, class Flip>
__attribute__((always_inline)) inline qint64 rowLanes(unsigned char* c, const unsigned char* in,
                                                      const unsigned char* out, qint64 nY, unsigned char a,
                                                      unsigned char b, unsigned char T, Flip& flip) {
    using V = typename Lanes<N>::V;
    const V va = V{} + a, vb = V{} + b, vt = V{} + T;
    qint64 y = 1;
    for (; y + N - 1 <= nY; y += N) {
        V old, vin, vout;
        std::memcpy(&old, c + y, N);
        std::memcpy(&vin, in + y, N);
        std::memcpy(&vout, out + y, N);
        const V now = old - (V)(vin == va) + (V)(vout == vb);
        std::memcpy(c + y, &now, N);
        const V changed = (V)(old >= vt) ^ (V)(now >= vt);
        quint64 w[N / 8];
        std::memcpy(w, &changed, N);
        quint64 any = 0;
        for (int k = 0; k < N / 8; ++k)
            any |= w[k];
        if (any) {
            for (int k = 0; k < N; ++k)
                if (changed[k]) flip(y + k, now[k] >= T);
        }
    }
    return y;
}

template <class Flip>
__attribute__((target("avx2"))) qint64 rowAvx2(unsigned char* c, const unsigned char* in, const unsigned char* out,
                                               qint64 nY, unsigned char a, unsigned char b, unsigned char T,
                                               Flip& flip) {
    return rowLanes<32>(c, in, out, nY, a, b, T, flip);
}

template <class Flip>
qint64 rowSse2(unsigned char* c, const unsigned char* in, const unsigned char* out, qint64 nY, unsigned char a,
               unsigned char b, unsigned char T, Flip& flip) {
    return rowLanes<16>(c, in, out, nY, a, b, T, flip);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

QByteArray folded(const QByteArray& s, bool bUpperLower) {
    if (!bUpperLower) return s;
    QByteArray out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

struct Shared {
    const unsigned char* Xp;
    const unsigned char* Yp;
    qint64 nX, nY, W, T;
    const DotLoopControl* control;
    std::atomic<bool> stop{false};
    std::atomic<qint64> dots{0};
    std::atomic<qint64> rowsDone{0};
    std::atomic<int> mark{0};
    bool budgetReached = false;
    std::mutex mutex;
    bool stopped() const {
        return stop.load(std::memory_order_relaxed) ||
               (control->gbContinue && !control->gbContinue->load(std::memory_order_relaxed));
    }
};

// One block of padded rows x0..x1 with counts of type C (uint8 for W <= 255).
template <class C> class Block {
public:
    Block(Shared& s, qint64 x0, qint64 x1) : m_s(s), m_x0(x0), m_x1(x1) {
        const size_t diagonals = size_t(s.nX + s.nY + 1 + kLanes);
        m_count.assign(diagonals, 0);
        m_start.assign(diagonals, 0);
    }

    void run(bool reportsProgress) {
        init();
        qint64 last = m_x0 - 1;
        qint64 pendingDots = 0;
        const qint64 totalRows = m_s.nX;
        for (qint64 x = m_x0; x <= m_x1; ++x) {
            if (m_s.stopped()) break;
            row(x);
            last = x;
            pendingDots += m_passing;
            if (((x - m_x0) & 31) == 31 || x == m_x1) {
                const qint64 all = m_s.dots.fetch_add(pendingDots, std::memory_order_relaxed) + pendingDots;
                pendingDots = 0;
                if (all >= m_s.control->budget) {
                    const std::lock_guard<std::mutex> lock(m_s.mutex);
                    m_s.budgetReached = true;
                    m_s.stop.store(true);
                }
                const qint64 done = m_s.rowsDone.fetch_add(((x - m_x0) & 31) + 1) + ((x - m_x0) & 31) + 1;
                if (reportsProgress && m_s.control->progress) {
                    const int percent = int(done * 100 / std::max<qint64>(totalRows, 1));
                    if (percent > m_s.mark.load() && percent < 100) {
                        m_s.mark.store(percent);
                        m_s.control->progress(double(done) / double(totalRows));
                    }
                }
            }
        }
        // Runs still open at the block's last row.
        for (qint64 y = 0; y <= m_s.nY; ++y) {
            const qint64 d = y - last + m_s.nX;
            if (qint64(m_count[size_t(d)]) >= m_s.T) emit(d, m_start[size_t(d)], last);
        }
    }

    std::vector<DotRun> runs;

private:
    // Counts of row x0 - 1, and runs open there start at x0 (the row before belongs to the block before).
    void init() {
        const qint64 x = m_x0 - 1, nY = m_s.nY, W = m_s.W;
        C* c = m_count.data() + (m_s.nX - x);
        if (x > 0) {
            for (qint64 i = 0; i < W; ++i) {
                const unsigned char a = m_s.Xp[x + i];
                const unsigned char* y = m_s.Yp + i;
                for (qint64 j = 0; j <= nY; ++j)
                    c[j] = C(c[j] + (y[j] == a));
            }
        }
        for (qint64 j = 0; j < nY; ++j) {
            if (qint64(c[j]) >= m_s.T) {
                m_start[size_t(j - x + m_s.nX)] = m_x0;
                ++m_passing;
            }
        }
    }

    void row(qint64 x) {
        const qint64 nY = m_s.nY, W = m_s.W, T = m_s.T;
        const unsigned char a = m_s.Xp[x + W - 1], b = m_s.Xp[x - 1];
        C* c = m_count.data() + (m_s.nX - x); // c[y] is the count of diagonal y - x + nX
        const unsigned char* in = m_s.Yp + W - 1;
        const unsigned char* out = m_s.Yp - 1;
        qint64 y = 1;
        if constexpr (sizeof(C) == 1) {
            auto flipAt = [this, x](qint64 at, bool opens) { flip(x, at, opens); };
            y = kHasAvx2 ? rowAvx2(c, in, out, nY, a, b, (unsigned char)(T), flipAt)
                         : rowSse2(c, in, out, nY, a, b, (unsigned char)(T), flipAt);
        }
        for (; y <= nY; ++y) {
            const C old = c[y];
            const C now = C(old + (in[y] == a) - (out[y] == b));
            c[y] = now;
            const bool was = qint64(old) >= T, is = qint64(now) >= T;
            if (was != is) flip(x, y, is);
        }
        // The diagonal that ends in this row.
        if (qint64(c[nY]) >= T) {
            const qint64 d = nY - x + m_s.nX;
            emit(d, m_start[size_t(d)], x);
            c[nY] = 0;
            --m_passing;
        }
    }

    void flip(qint64 x, qint64 y, bool opens) {
        const qint64 d = y - x + m_s.nX;
        if (opens) {
            m_start[size_t(d)] = qint32(x);
            ++m_passing;
        } else {
            emit(d, m_start[size_t(d)], x - 1);
            --m_passing;
        }
    }

    // Padded rows from..to of diagonal d, clipped to the windows that lie inside both strings.
    void emit(qint64 d, qint64 from, qint64 to) {
        const qint64 shift = d - m_s.nX; // y = x + shift
        const qint64 lo = std::max({from, m_s.W, m_s.W - shift});
        const qint64 hi = std::min({to, m_s.nX, m_s.nY - shift});
        if (hi < lo) return;
        runs.push_back({qint32(lo - m_s.W), qint32(lo + shift - m_s.W), qint32(hi - lo + 1)});
    }

    Shared& m_s;
    qint64 m_x0, m_x1;
    qint64 m_passing = 0;
    std::vector<C> m_count;
    std::vector<qint32> m_start;
};

template <class C> void runBlocks(Shared& s, int threads, std::vector<DotRun>& out) {
    const qint64 rows = s.nX;
    const qint64 blocks = std::clamp<qint64>(threads, 1, std::max<qint64>(1, rows / 64));
    std::vector<std::unique_ptr<Block<C>>> parts;
    for (qint64 b = 0; b < blocks; ++b) {
        const qint64 x0 = 1 + rows * b / blocks, x1 = rows * (b + 1) / blocks;
        parts.push_back(std::make_unique<Block<C>>(s, x0, x1));
    }
    std::vector<std::thread> workers;
    for (qint64 b = 1; b < blocks; ++b)
        workers.emplace_back([&parts, b] { parts[size_t(b)]->run(false); });
    parts[0]->run(true);
    for (std::thread& t : workers)
        t.join();
    size_t total = 0;
    for (const auto& p : parts)
        total += p->runs.size();
    out.reserve(total);
    for (const auto& p : parts)
        out.insert(out.end(), p->runs.begin(), p->runs.end());
}

// T = W: the dots are the exact matches of W residues, found through an index of Y's windows by a rolling
// hash. Answers false (and nothing) when the matches would be too many for an index to pay off.
bool wordDots(const QByteArray& X, const QByteArray& Y, qint64 W, const DotLoopControl& control, DotList& list) {
    const qint64 nX = X.size() - W + 1, nY = Y.size() - W + 1;
    constexpr quint64 kBase = 0x100000001b3ULL;
    quint64 top = 1; // kBase^(W - 1)
    for (qint64 i = 1; i < W; ++i)
        top *= kBase;
    auto hashes = [&](const QByteArray& s, qint64 n) {
        std::vector<quint64> h(static_cast<size_t>(n));
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s.constData());
        quint64 v = 0;
        for (qint64 i = 0; i < W; ++i)
            v = v * kBase + p[i];
        for (qint64 i = 0; i < n; ++i) {
            h[size_t(i)] = v;
            if (i + W < s.size()) v = (v - p[i] * top) * kBase + p[i + W];
        }
        return h;
    };
    const std::vector<quint64> hx = hashes(X, nX), hy = hashes(Y, nY);
    std::vector<std::pair<quint64, qint32>> index(static_cast<size_t>(nY));
    for (qint64 y = 0; y < nY; ++y)
        index[size_t(y)] = {hy[size_t(y)], qint32(y)};
    std::sort(index.begin(), index.end());
    // Too many candidates (repeats): the sliding counts are the better way.
    qint64 candidates = 0;
    const qint64 limit = 16 * (nX + nY) + 1000000;
    std::vector<std::pair<size_t, size_t>> spans(static_cast<size_t>(nX));
    for (qint64 x = 0; x < nX; ++x) {
        const auto range = std::equal_range(index.begin(), index.end(), std::pair(hx[size_t(x)], qint32(-1)),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        spans[size_t(x)] = {size_t(range.first - index.begin()), size_t(range.second - index.begin())};
        candidates += qint64(range.second - range.first);
        if (candidates > limit) return false;
    }
    const char* px = X.constData();
    const char* py = Y.constData();
    for (qint64 x = 0; x < nX; ++x) {
        if ((x & 4095) == 0 && control.gbContinue && !control.gbContinue->load(std::memory_order_relaxed)) break;
        for (size_t i = spans[size_t(x)].first; i < spans[size_t(x)].second; ++i) {
            const qint32 y = index[i].second;
            if (std::memcmp(px + x, py + y, size_t(W)) != 0) continue;
            list.runs.push_back({qint32(x), y, 1});
            if (++list.dots >= control.budget) {
                list.budgetReached = true;
                return true;
            }
        }
    }
    return true;
}

} // namespace

namespace DotBlot {

void normaliseRuns(std::vector<DotRun>& runs) {
    if (runs.empty()) return;
    // Counting sort by diagonal keeps the order within a diagonal (blocks in x order, each in x order).
    qint64 lo = INT64_MAX, hi = INT64_MIN;
    for (const DotRun& r : runs) {
        lo = std::min<qint64>(lo, qint64(r.x) - r.y);
        hi = std::max<qint64>(hi, qint64(r.x) - r.y);
    }
    std::vector<qint64> first(size_t(hi - lo + 2), 0);
    for (const DotRun& r : runs)
        ++first[size_t(qint64(r.x) - r.y - lo + 1)];
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<DotRun> sorted(runs.size());
    for (const DotRun& r : runs)
        sorted[size_t(first[size_t(qint64(r.x) - r.y - lo)]++)] = r;
    // Within a diagonal, order by x (already so unless the caller mixed them), then join touching runs.
    size_t k = 0;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i + 1;
        const qint64 d = qint64(sorted[i].x) - sorted[i].y;
        while (j < sorted.size() && qint64(sorted[j].x) - sorted[j].y == d)
            ++j;
        std::sort(sorted.begin() + qint64(i), sorted.begin() + qint64(j),
                  [](const DotRun& a, const DotRun& b) { return a.x < b.x; });
        for (size_t m = i; m < j; ++m) {
            if (k > 0 && qint64(sorted[k - 1].x) - sorted[k - 1].y == d &&
                qint64(sorted[k - 1].x) + sorted[k - 1].n >= sorted[m].x) {
                DotRun& p = sorted[k - 1];
                p.n = qint32(std::max<qint64>(qint64(p.x) + p.n, qint64(sorted[m].x) + sorted[m].n) - p.x);
            } else {
                sorted[k++] = sorted[m];
            }
        }
        i = j;
    }
    sorted.resize(k);
    runs = std::move(sorted);
}

DotList _theLargeLoop(const QByteArray& X, const QByteArray& Y, qint64 W, qint64 T, bool bUpperLower,
                      const DotLoopControl& control) {
    DotList list;
    const qint64 nX = X.size(), nY = Y.size();
    if (W < 1 || nX < W || nY < W || T > W || nX >= INT32_MAX || nY >= INT32_MAX) return list;
    if (T <= 0) {
        // Every pair: one run per diagonal, whole rows of x while the budget lasts.
        const qint64 perRow = nY - W + 1, rows = nX - W + 1;
        const qint64 keep = std::min(rows, std::max<qint64>(1, (control.budget + perRow - 1) / perRow));
        list.budgetReached = keep < rows;
        for (qint64 d = rows - 1; d >= -(perRow - 1); --d) { // d = x - y
            const qint64 x0 = std::max<qint64>(0, d), x1 = std::min(keep - 1, d + perRow - 1);
            if (x1 >= x0) list.runs.push_back({qint32(x0), qint32(x0 - d), qint32(x1 - x0 + 1)});
            if (x1 >= x0) list.dots += x1 - x0 + 1;
        }
        normaliseRuns(list.runs);
        return list;
    }
    if (T == W) {
        const QByteArray fx = folded(X, bUpperLower), fy = folded(Y, bUpperLower);
        if (wordDots(fx, fy, W, control, list)) {
            normaliseRuns(list.runs);
            list.cancelled = !list.budgetReached && control.gbContinue && !control.gbContinue->load();
            if (control.progress) control.progress(0.0);
            return list;
        }
    }
    const QByteArray x = QByteArray(qsizetype(W), '\0') + folded(X, bUpperLower);
    const QByteArray y = QByteArray(qsizetype(W), '\1') + folded(Y, bUpperLower) + QByteArray(kLanes, '\1');
    Shared s;
    s.Xp = reinterpret_cast<const unsigned char*>(x.constData());
    s.Yp = reinterpret_cast<const unsigned char*>(y.constData());
    s.nX = nX;
    s.nY = nY;
    s.W = W;
    s.T = T;
    s.control = &control;
    int threads = control.threads;
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (W <= 255)
        runBlocks<quint8>(s, threads, list.runs);
    else if (W <= 65535)
        runBlocks<quint16>(s, threads, list.runs);
    else
        runBlocks<quint32>(s, threads, list.runs);
    normaliseRuns(list.runs);
    for (const DotRun& r : list.runs)
        list.dots += r.n;
    list.budgetReached = s.budgetReached;
    list.cancelled = !s.budgetReached && control.gbContinue && !control.gbContinue->load();
    if (control.progress) control.progress(0.0);
    return list;
}

bool isCircular(const Sequence& row, qint64 gBioProperty, qint64 W, qint64 gFrontLenMin, qint64 gSeqLenMax) {
    const qint64 n = row.gSequence().size();
    if (!(gBioProperty == 3 && n >= 2 && W > 1 && W <= n)) return false;
    if (row.gFrontSpace() != gFrontLenMin || row.gFrontSpace() + n != gSeqLenMax) return false;
    return n - row.gSequence().count('-') >= W;
}

QByteArray dotString(const Sequence& row, bool circular, qint64 W) {
    QByteArray s = row.gSequence();
    s.replace("-", "");
    if (circular && W > 1) s.append(s.left(qsizetype(W - 1)));
    return s;
}

qint64 numberOfPosition(const Sequence& row, qint64 position, bool gb0UnCount) {
    const qint64 R = row.gSequence().size() - row.gSequence().count('-');
    if (position > R && R > 0) position -= R;
    return Sequence::skipZero(position + row.gStartNumber(), gb0UnCount);
}

QString _setNumbersOf(const Sequence& row, qint64 from, qint64 to, bool gb0UnCount) {
    return QString::number(numberOfPosition(row, from, gb0UnCount)) + QStringLiteral(" ~ ") +
           QString::number(numberOfPosition(row, to, gb0UnCount));
}

qint64 _getNumWithHiFn(const Sequence& row, qint64 position) {
    const QByteArray& s = row.gSequence();
    const qint64 R = s.size() - s.count('-');
    qint64 lap = 0;
    if (position > R && R > 0) {
        position -= R;
        lap = s.size();
    }
    // The column of the position-th residue that is no gap.
    qint64 seen = 0;
    for (qint64 i = 0; i < s.size(); ++i) {
        if (s.constData()[i] == '-') continue;
        if (++seen == position) return row.gFrontSpace() + i + 1 + lap;
    }
    return row.gFrontSpace() + std::max<qint64>(position, 0) + s.count('-') + lap;
}

} // namespace DotBlot
