/*
 * Turns aligned rows into a symmetric matrix of evolutionary distances. completeColumns first
 * finds the columns without a gap in any row. Nucleotide rows then become bit planes and protein
 * rows are cut to those columns, so that a pair is compared many sites at a time. Workers fill the
 * matrix row by row, each row noting its empty and saturated pairs in its own summary. After they
 * finish, the summaries are read in order to raise an alert or to replace the saturated distances,
 * and only then is the matrix handed out.
 */
#include "analysis/TreeDistance.h"

#include "analysis/NucleotideCode.h"
#include "analysis/ParallelFor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TreeDistance {

// p and q can both pass the first test and still leave no logarithm to take: 0.4 and 0.3 give w =
// -0.1. For P 10, Q 5, L 100, w is 0.75, the root 0.9487 and the distance 0.1702. L has to be
// above 0, and the target of d is left alone on failure.
bool kimuraNucleotide(qint64 P, qint64 Q, qint64 L, TreeReal* d) {
    const TreeReal p = TreeReal(P) / TreeReal(L);
    const TreeReal q = TreeReal(Q) / TreeReal(L);
    if (p >= TreeReal(0.5) || q >= TreeReal(0.5)) return false;
    const TreeReal w = 1 - 2 * p - q;
    if (w <= 0) return false;
    // q below 0.5 keeps this radicand positive; the root is taken in single precision in both
    // builds.
    const TreeReal root = TreeReal(std::sqrt(float(1 - 2 * q)));
    *d = TreeReal(-0.5) * std::log(w * root);
    return true;
}

bool kimuraProtein(qint64 P, qint64 L, TreeReal* d) {
    const TreeReal p = TreeReal(P) / TreeReal(L);
    // 1 - p - 0.2 p p reaches zero near 0.8541, so the limit keeps the logarithm finite. 20
    // differences in 100 sites give -ln 0.792 = 0.233.
    if (p >= TreeReal(0.854)) return false;
    *d = -std::log(1 - p - TreeReal(0.2) * p * p);
    return true;
}

namespace {

bool hasResidue(const TreeRow& r, qint64 k) {
    return k >= r.gFrontSpace && k < r.gFrontSpace + r.residues.size() &&
           r.residues.constData()[k - r.gFrontSpace] != '-';
}

bool singleBase(NucleotideCode::Code c) {
    return c == 1 || c == 2 || c == 4 || c == 8;
}

// The columns every row has a residue in, as a bit mask over [first, first + 64 * words.size()).
struct ColumnMask {
    qint64 first = 0, end = 0;
    std::vector<quint64> words;
    bool test(qint64 k) const {
        const qint64 o = k - first;
        return k >= first && k < end && (words[size_t(o >> 6)] >> (o & 63) & 1);
    }
};

// The span starts as wide as possible and shrinks to where all rows overlap; rows must not be
// empty, or end would stay at its huge starting value.
ColumnMask completeColumns(const std::vector<TreeRow>& rows) {
    ColumnMask m;
    m.first = 0;
    m.end = std::numeric_limits<qint64>::max();
    for (const TreeRow& r : rows) {
        m.first = std::max(m.first, r.gFrontSpace);
        m.end = std::min(m.end, r.gFrontSpace + qint64(r.residues.size()));
    }
    // No words means that every pair later counts zero sites, which ends in the noOverlap alert.
    if (m.end <= m.first) {
        m.end = m.first;
        return m;
    }
    const qint64 width = m.end - m.first;
    m.words.assign(size_t((width + 63) >> 6), ~quint64(0));
    // A width of 70 takes two words, the last with only bits 0 to 5 set. For a full last word the
    // formula would give 0, hence the test.
    if (width & 63) m.words.back() = (quint64(1) << (width & 63)) - 1;
    for (const TreeRow& r : rows) {
        const char* s = r.residues.constData() + (m.first - r.gFrontSpace);
        for (qint64 o = 0; o < width; ++o)
            if (s[o] == '-') m.words[size_t(o >> 6)] &= ~(quint64(1) << (o & 63));
    }
    return m;
}

// Nucleotide rows as three bit planes over the mask's words: v a single base in a complete column,
// h a pyrimidine (C, T), l G or T. So A 00, C 10, G 01, T 11: h tells transversions, l transitions.
std::vector<quint64> nucleotidePlanes(const std::vector<TreeRow>& rows, const ColumnMask& m, size_t W,
                                      ParallelFor& pool) {
    std::vector<quint64> planes(rows.size() * 3 * W, 0);
    const qint64 width = m.end - m.first;
    // Each row owns 3W consecutive words, so workers on different rows never write the same one.
    pool.run(qsizetype(rows.size()), 16, [&](int, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const TreeRow& r = rows[size_t(i)];
            quint64* v = planes.data() + size_t(i) * 3 * W;
            quint64* h = v + W;
            quint64* l = h + W;
            const char* s = r.residues.constData() + (m.first - r.gFrontSpace);
            for (qint64 o = 0; o < width; ++o) {
                const NucleotideCode::Code c = NucleotideCode::DNAtoNum(s[o]) & NucleotideCode::kBaseBits;
                if (!singleBase(c)) continue;
                const quint64 bit = quint64(1) << (o & 63);
                const size_t w = size_t(o >> 6);
                v[w] |= bit;
                if (c == 2 || c == 8) h[w] |= bit;
                if (c == 4 || c == 8) l[w] |= bit;
            }
            // A site is dropped here if any other row has a gap in its column. h and l keep their
            // bits there, which never count because they are read only under v.
            for (size_t w = 0; w < W; ++w)
                v[w] &= m.words[w];
        }
    });
    return planes;
}

inline PairCounts countNucleotidesWith(const quint64* a, const quint64* b, size_t W) {
    PairCounts c;
    for (size_t w = 0; w < W; ++w) {
        const quint64 both = a[w] & b[w];
        // Differing h bits are a transversion whatever l says; equal h with differing l is a
        // transition. A 00 against G 01 adds to P, A against C 10 to Q.
        const quint64 tv = both & (a[W + w] ^ b[W + w]);
        const quint64 ts = both & ~(a[W + w] ^ b[W + w]) & (a[2 * W + w] ^ b[2 * W + w]);
        c.L += std::popcount(both);
        c.Q += std::popcount(tv);
        c.P += std::popcount(ts);
    }
    return c;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The processor's own popcount where it has one (the baseline x86-64 build counts bits in software).
__attribute__((target("popcnt"))) PairCounts countNucleotidesPopcnt(const quint64* a, const quint64* b, size_t W) {
    return countNucleotidesWith(a, b, W);
}
const bool kHasPopcnt = __builtin_cpu_supports("popcnt");
#endif

PairCounts countNucleotides(const quint64* a, const quint64* b, size_t W) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHasPopcnt) return countNucleotidesPopcnt(a, b, W);
#endif
    return countNucleotidesWith(a, b, W);
}

// Differing bytes of two rows cut to the complete columns.
qint64 countDifferences(const char* a, const char* b, qsizetype n) {
    qint64 diff = 0;
    qsizetype k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        // One bit per equal byte, so 16 minus the bits set is the number of differing ones. For 40
        // bytes two blocks run here and the last 8 go to the byte loop.
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        diff += 16 - std::popcount(same);
    }
#endif
    for (; k < n; ++k)
        diff += a[k] != b[k];
    return diff;
}

// What one row's pairs with the later rows found.
struct RowSummary {
    qsizetype firstEmpty = -1;     // the first later row without a shared site
    qsizetype firstSaturated = -1; // the first later row whose distance saturated
    qint64 saturated = 0;
    TreeReal largest = 0; // the largest unsaturated distance
};

} // namespace

PairCounts countPairPlain(const std::vector<TreeRow>& rows, qsizetype i, qsizetype j, bool nucleotide) {
    PairCounts c;
    const TreeRow& a = rows[size_t(i)];
    const TreeRow& b = rows[size_t(j)];
    for (qint64 k = 0; k < a.gFrontSpace + a.residues.size(); ++k) {
        if (!std::all_of(rows.begin(), rows.end(), [k](const TreeRow& r) { return hasResidue(r, k); })) continue;
        const char x = a.residues.constData()[k - a.gFrontSpace];
        const char y = b.residues.constData()[k - b.gFrontSpace];
        if (!nucleotide) {
            ++c.L;
            if (x != y) ++c.P;
            continue;
        }
        const NucleotideCode::Code p = NucleotideCode::DNAtoNum(x) & 15, q = NucleotideCode::DNAtoNum(y) & 15;
        if (!singleBase(p) || !singleBase(q)) continue;
        ++c.L;
        if (p == q) continue;
        // Codes are single bits, so 1 | 4 is A with G and 2 | 8 is C with T, the two transitions.
        const bool transition = (p | q) == 5 || (p | q) == 10;
        ++(transition ? c.P : c.Q);
    }
    return c;
}

DistanceOutcome _getDistance(const std::vector<TreeRow>& rows, bool nucleotide, const std::atomic<bool>* running,
                             const std::function<void(double)>& progress, int threads) {
    DistanceOutcome out;
    const qsizetype n = qsizetype(rows.size());
    if (n < 3) {
        out.alert = QStringLiteral("tooSmallN");
        return out;
    }
    if (n > kMaxRows) {
        out.alert = QStringLiteral("treeTooLarge");
        return out;
    }
    ParallelFor pool(threads);
    const ColumnMask mask = completeColumns(rows);
    const size_t W = mask.words.size();

    std::vector<quint64> planes;
    std::vector<QByteArray> compact; // proteins: each row cut to the complete columns
    qint64 proteinSites = 0;
    if (nucleotide) {
        planes = nucleotidePlanes(rows, mask, W, pool);
    } else {
        for (quint64 w : mask.words)
            proteinSites += std::popcount(w);
        compact.resize(rows.size());
        pool.run(n, 16, [&](int, qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                const TreeRow& r = rows[size_t(i)];
                // Left uninitialized because the loop fills it exactly: proteinSites counts the
                // same mask bits that test accepts.
                QByteArray c(int(proteinSites), Qt::Uninitialized);
                char* to = c.data();
                // Moved back by the leading gaps so that from[k] is column k; k starts at
                // mask.first, which is never before the row's own first residue.
                const char* from = r.residues.constData() - r.gFrontSpace;
                for (qint64 k = mask.first; k < mask.end; ++k)
                    if (mask.test(k)) *to++ = from[k];
                compact[size_t(i)] = std::move(c);
            }
        });
    }

    auto matrix = std::make_shared<DistanceMatrix>();
    matrix->n = n;
    matrix->d.assign(size_t(n * n), TreeReal(0));
    TreeReal* M = matrix->d.data();
    std::vector<RowSummary> summary(static_cast<size_t>(n));
    std::atomic<qsizetype> done{0};
    std::atomic<bool> stopped{false};

    pool.run(n - 1, 4, [&](int worker, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            if (running && !running->load(std::memory_order_relaxed)) {
                stopped.store(true);
                return;
            }
            // One summary per row lets workers record results without a lock, and reading them in
            // row order afterwards makes the reported pair independent of thread timing.
            RowSummary& s = summary[size_t(i)];
            for (qsizetype j = i + 1; j < n; ++j) {
                TreeReal d = 0;
                bool finite = false;
                qint64 L = 0;
                if (nucleotide) {
                    const PairCounts c =
                        countNucleotides(planes.data() + size_t(i) * 3 * W, planes.data() + size_t(j) * 3 * W, W);
                    L = c.L;
                    if (L > 0) finite = kimuraNucleotide(c.P, c.Q, c.L, &d);
                } else {
                    L = proteinSites;
                    if (L > 0) {
                        const qint64 P = countDifferences(compact[size_t(i)].constData(),
                                                          compact[size_t(j)].constData(), qsizetype(L));
                        finite = kimuraProtein(P, L, &d);
                    }
                }
                if (L <= 0) {
                    if (s.firstEmpty < 0) s.firstEmpty = j;
                    continue;
                }
                if (!finite) {
                    ++s.saturated;
                    if (s.firstSaturated < 0) s.firstSaturated = j;
                    // A marker until the largest measured distance is known, which takes all rows.
                    d = std::numeric_limits<TreeReal>::infinity();
                } else {
                    s.largest = std::max(s.largest, d);
                }
                // Each pair i < j is visited once, so its two cells have a single writer.
                M[i * n + j] = d;
                M[j * n + i] = d;
            }
            const qsizetype finished = done.fetch_add(1) + 1;
            // Only worker 0 reports, while the count covers the rows of all workers, so the last
            // report can fall short of 1.
            if (worker == 0 && progress) progress(double(finished) / double(n - 1));
        }
    });
    // A cleared flag discards the matrix even if every row was finished.
    if (stopped.load() || (running && !running->load())) {
        out.cancelled = true;
        return out;
    }
    TreeReal largest = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const RowSummary& s = summary[size_t(i)];
        if (s.firstEmpty >= 0) {
            out.alert = QStringLiteral("noOverlap");
            out.detail =
                QStringLiteral("%1 and %2 share no site.").arg(rows[size_t(i)].name, rows[size_t(s.firstEmpty)].name);
            return out;
        }
        largest = std::max(largest, s.largest);
        out.saturated += s.saturated;
        if (out.firstSaturatedI < 0 && s.firstSaturated >= 0) {
            out.firstSaturatedI = i;
            out.firstSaturatedJ = s.firstSaturated;
        }
    }
    if (out.saturated > 0) {
        // Saturated pairs are the most distant, never closer than a measured one.
        const TreeReal far = std::max(TreeReal(1), largest);
        // Infinity occurs only as the marker of a saturated pair. With a largest measured distance
        // of 0.6 those pairs get 1, with 2.3 they get 2.3.
        for (TreeReal& d : matrix->d)
            if (std::isinf(d)) d = far;
    }
    out.matrix = std::move(matrix);
    return out;
}

} // namespace TreeDistance
