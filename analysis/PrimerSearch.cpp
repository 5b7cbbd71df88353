// The degenerate primer search over a snapshot of the working rows.
#include "analysis/PrimerSearch.h"

#include "analysis/BioFunctions.h"
#include "analysis/NucleotideCode.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <thread>

// The first unusable field is named. The 3' length is tested as effectiveDp3 gives it: with both
// 3' checks on, each3 7 and dp3 5 make d 7, which passes for L 20. A minimum above its maximum is
// reported as the minimum's field.
QString PrimerSettings::invalidField() const {
    const qint64 d = effectiveDp3();
    if (L < 0) return QStringLiteral("dpLongNum");
    if (each3On && (each3 < 1 || each3 > d)) return QStringLiteral("dpEach3PrimeNum");
    if ((each3On || dp3On) && (d < 1 || d > L)) return QStringLiteral("dp3PrimeNum");
    if (hideMulti && (m < 1 || m > L)) return QStringLiteral("dpHideNum");
    if (gc && (gcMin < 0 || gcMin > 100 || gcMin > gcMax)) return QStringLiteral("dpGCMinNum");
    if (gc && (gcMax < 0 || gcMax > 100)) return QStringLiteral("dpGCMaxNum");
    if (comOn && comMax < 0) return QStringLiteral("dpCombinationNum");
    if (productOn && (plMin < 0 || plMin > plMax)) return QStringLiteral("dpPLMinNum");
    if (productOn && plMax < 0) return QStringLiteral("dpPLMaxNum");
    return {};
}

namespace PrimerSearch {

namespace {
constexpr qint64 kMaxCom = std::numeric_limits<qint64>::max();

const quint8* at(const QByteArray& buffer, qint64 position) {
    return reinterpret_cast<const quint8*>(buffer.constData()) + position;
}

// Check 3: the two 3' ends of windows A and B paired antiparallel over k bases, for some k.
bool each3Overlaps(const quint8* A, const quint8* B, qint64 L, qint64 each3, qint64 dp3) {
    for (qint64 k = each3; k <= dp3; ++k) {
        bool all = true;
        // With L 20 and k 3, A[19], A[18], A[17] meet B[17], B[18], B[19]. Callers cap dp3 at L,
        // which keeps L - k from going below 0.
        for (qint64 j = 0; j < k && all; ++j)
            all = complementary(A[L - 1 - j], B[L - k + j]);
        if (all) return true;
    }
    return false;
}

// Check 4: the 3'-terminal dp3 bases of A anneal antiparallel somewhere on B.
bool threePrimeAnneals(const quint8* A, const quint8* B, qint64 L, qint64 dp3) {
    // With L 20 and dp3 5, o runs from 0 to 15, and at o 0 the bases A[19] down to A[15] meet B[0]
    // to B[4].
    for (qint64 o = 0; o + dp3 <= L; ++o) {
        bool all = true;
        for (qint64 j = 0; j < dp3 && all; ++j)
            all = complementary(B[o + j], A[L - 1 - j]);
        if (all) return true;
    }
    return false;
}

// "Set v meets position p" for v = 1..15, over positions 1..T of a buffer, padded with zero words.
struct MeetBits {
    qint64 words = 0;
    std::vector<quint64> bits; // 16 vectors of `words` words
    MeetBits(const QByteArray& buffer, qint64 T) : words((T + 63) / 64 + 2), bits(size_t(16 * words), 0) {
        // Position p is bit p - 1, entered in the vector of each v that shares a base with its
        // set: set 1 goes into the odd v. Vector 0 stays empty, so a void set meets nothing.
        for (qint64 p = 1; p <= T; ++p) {
            const quint8 set = *at(buffer, p);
            for (unsigned v = 1; v < 16; ++v)
                if (v & set) bits[size_t(v * words + (p - 1) / 64)] |= quint64(1) << ((p - 1) % 64);
        }
    }
    // 64 bits of vector v from bit `offset` on.
    quint64 window(unsigned v, qint64 offset) const {
        const quint64* w = bits.data() + v * words;
        const qint64 i = offset / 64, sh = offset % 64;
        if (i >= words) return 0;
        // An offset of 70 takes the upper 58 bits of word 1 and the low 6 bits of word 2. When sh
        // is 0 the second word is left out, as a shift by 64 is undefined.
        const quint64 lo = w[i] >> sh;
        return sh && i + 1 < words ? lo | (w[i + 1] << (64 - sh)) : lo;
    }
};

// Check 6: the sites of Q[0..m-1] on one strand, up to `limit`.
qint64 sites(const MeetBits& b, const quint8* Q, qint64 m, qint64 T, qint64 limit) {
    // Each pass tests 64 starts at once: the window for Q[t] is read t bits further on, so a bit
    // that survives the m ANDs marks a start where each set of Q shares a base with the strand. A
    // block is counted whole, so the result can exceed limit.
    qint64 count = 0;
    const qint64 starts = T - m + 1; // bit i stands for start i + 1
    for (qint64 base = 0; base < starts && count < limit; base += 64) {
        quint64 hits = ~quint64(0);
        for (qint64 t = 0; t < m && hits; ++t)
            hits &= b.window(Q[t], base + t);
        // Starts past the last full window are masked off: T 100 and m 8 give 93 starts, so the
        // block at base 64 keeps its low 29 bits.
        if (starts - base < 64) hits &= (quint64(1) << (starts - base)) - 1;
        count += std::popcount(hits);
    }
    return count;
}

struct Scan {
    const PrimerUnion& u;
    const PrimerResult& range;
    const PrimerSettings& s;
    const MeetBits* meetU;
    const MeetBits* meetV;

    // Whether the last m sets of P meet just one place on the two strands together. That place is
    // the window itself, provided it holds no void set, so passesLocalChecks has to come first.
    // meetU and meetV are null unless hideMulti is on, and the early return keeps them from being
    // read then.
    bool unique(const quint8* P) const {
        const qint64 m = s.m, T = range.T;
        if (!s.hideMulti || m < 1 || m > s.L || m > T) return true;
        const quint8* Q = P + s.L - m;
        const qint64 n = sites(*meetU, Q, m, T, 2);
        return n + (n < 2 ? sites(*meetV, Q, m, T, 2 - n) : 0) < 2;
    }
};
} // namespace

std::vector<PrimerRow> workingRows(const FactorDic& dic, const BioFunctions& bio) {
    std::vector<PrimerRow> rows;
    rows.reserve(dic.gSequenceArray.size());
    for (const SequencePtr& s : dic.gSequenceArray) {
        PrimerRow r{s->gSequence(), s->gFrontSpace()};
        if (dic.gBioProperty == 1) {
            QByteArray nt;
            nt.reserve(r.residues.size() * 3);
            for (char c : std::as_const(r.residues))
                nt += bio.NtStringFromAA(QString(QChar(char16_t(uchar(c)))));
            r.residues = nt;
            // The leading columns triple with the residues, so a row starting 4 amino acids in
            // starts 12 nucleotides in.
            r.gFrontSpace *= 3;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

PrimerRange changeRange(const std::vector<PrimerRow>& rows, bool common) {
    PrimerRange r;
    if (rows.empty()) return r; // nothing to search: gLast < gFirst
    // Columns are 1-based: front space 3 and 10 residues span 4 to 13. With common, rows at 1 to 5
    // and 8 to 12 give gFirst 8 and gLast 5, an empty range. T is the furthest end in either case.
    r.gFirst = rows[0].gFrontSpace + 1;
    r.gLast = rows[0].gFrontSpace + rows[0].residues.size();
    for (const PrimerRow& row : rows) {
        const qint64 a = row.gFrontSpace + 1, b = row.gFrontSpace + row.residues.size();
        r.gFirst = common ? std::max(r.gFirst, a) : std::min(r.gFirst, a);
        r.gLast = common ? std::min(r.gLast, b) : std::max(r.gLast, b);
        r.T = std::max(r.T, b);
    }
    return r;
}

PrimerResult grownRange(const PrimerRange& range, const PrimerSettings& s) {
    PrimerResult r;
    r.T = range.T;
    r.gFirst = range.gFirst;
    r.gLast = range.gLast;
    const bool circular = s.bioProperty == 3 && r.T >= 2 && s.L > 1 && s.L <= r.T;
    // Growth needs a range that touches the document's first or last column. T 100 and L 20 become
    // T 119, so a window starting at column 100 can run on over the origin.
    if (circular && (r.gFirst == s.gFrontLenMin + 1 || r.gLast == r.T)) {
        r.gbPlasmid = true;
        r.T += s.L - 1;
        r.gLast += s.L - 1;
    }
    return r;
}

PrimerUnion setSequence(const std::vector<PrimerRow>& rows, const PrimerResult& range, const PrimerSettings& s) {
    PrimerUnion u;
    const qint64 T = std::max<qint64>(range.T, 0);
    u.U = QByteArray(qsizetype(T + 1), '\0');
    u.V = QByteArray(qsizetype(T + 1), '\0');
    // Unless it is a skipped gap, one letter without a base voids its column for good, whichever
    // row comes first; hence the state beside written and untouched.
    std::vector<quint8> state(size_t(T + 1), 0); // 1 written, 2 void
    char* U = u.U.data();
    for (const PrimerRow& row : rows) {
        const char* p = row.residues.constData();
        for (qint64 i = 0; i < row.residues.size(); ++i) {
            const qint64 col = row.gFrontSpace + i + 1;
            if (col < 1 || col > T) continue;
            if (p[i] == '-' && s.skipGaps) continue;
            const quint8 code = NucleotideCode::DNAtoNum(p[i]) & NucleotideCode::kBaseBits;
            if (code == 0)
                state[size_t(col)] = 2;
            else if (state[size_t(col)] != 2) {
                U[col] = char(U[col] | code);
                state[size_t(col)] = 1;
            }
        }
    }
    // Clears bases gathered in a column before a later row voided it.
    for (qint64 c = 1; c <= T; ++c)
        if (state[size_t(c)] != 1) U[c] = 0;
    // Copies the first L - 1 columns behind the old end: with T 119, L 20 and gFrontLenMin 0,
    // columns 1 to 19 go to 101 to 119. This follows the clearing above, which would wipe the
    // tail, and precedes V, which has to contain it.
    if (range.gbPlasmid && s.L >= 2)
        for (qint64 i = 0; i < s.L - 1; ++i) {
            const qint64 from = s.gFrontLenMin + 1 + i, to = T - s.L + 2 + i;
            if (from >= 1 && from <= T && to >= 1 && to <= T) U[to] = U[from];
        }
    char* V = u.V.data();
    for (qint64 p = 1; p <= T; ++p)
        V[p] = char(NucleotideCode::complementCore(uchar(U[T + 1 - p])));
    qint64 run = 0;
    for (qint64 c = 1; c <= T; ++c) {
        run = U[c] == 15 ? run + 1 : 0;
        u.gNseq = std::max(u.gNseq, run);
    }
    return u;
}

qint64 gcPercent(const quint8* P, qint64 L) {
    if (L < 1) return 0;
    qint64 sum = 0;
    // Each set gives the share of its bases that are G or C, rounded down: the sets 2, 3 and 7
    // give 100, 50 and 66, and 216 / 3 is 72.
    for (qint64 i = 0; i < L; ++i)
        if (P[i]) sum += (((P[i] & 2) ? 1 : 0) + ((P[i] & 4) ? 1 : 0)) * 100 / std::popcount(unsigned(P[i]));
    return sum / L;
}

bool passesLocalChecks(const quint8* P, const PrimerSettings& s, qint64* com1) {
    const qint64 L = s.L, dp3 = s.effectiveDp3();
    // Void sets are refused first, since the division by n below needs at least one base in each
    // set.
    for (qint64 i = 0; i < L; ++i)
        if (P[i] == 0) return false;
    if (s.gc) {
        const qint64 mean = gcPercent(P, L);
        if (mean < s.gcMin || mean > s.gcMax) return false;
    }
    if (s.each3On && each3Overlaps(P, P, L, s.each3, std::min(dp3, L))) return false;
    if (s.dp3On && dp3 <= L && dp3 >= 1 && threePrimeAnneals(P, P, L, dp3)) return false;
    qint64 c = 1;
    for (qint64 i = 0; i < L; ++i) {
        const qint64 n = std::popcount(unsigned(P[i]));
        // Compared by division so that the product cannot overflow: 31 sets of four bases give
        // 2^62, and the 32nd saturates at kMaxCom.
        c = c > kMaxCom / n ? kMaxCom : c * n;
    }
    *com1 = c;
    return !(s.comOn && c > s.comMax);
}

namespace {
// A reverse primer keeps its columns on U while V runs the other way: with T 100, columns 31 to 50
// start at V position 51.
const quint8* primerSets(const PrimerDic& p, const PrimerUnion& u, const PrimerResult& range) {
    return p.forward ? at(u.U, p.first) : at(u.V, range.T - p.last + 1);
}
} // namespace

bool pairs(const PrimerDic& a, const PrimerDic& b, const PrimerUnion& u, const PrimerResult& range,
           const PrimerSettings& s) {
    const qint64 L = s.L, dp3 = s.effectiveDp3();
    if (a.forward == b.forward) return false;
    const qint64 size = L + std::abs(a.first - b.first);
    if (s.productOn && (size < s.plMin || size > s.plMax)) return false;
    // The reverse primer must lie to the right with at least one column between: a forward 1 to 20
    // takes a reverse from 22 on.
    if (a.forward ? !(b.first > a.first + L) : !(a.first > b.first + L)) return false;
    const quint8* A = primerSets(a, u, range);
    const quint8* B = primerSets(b, u, range);
    if (s.each3On && each3Overlaps(A, B, L, s.each3, std::min(dp3, L))) return false;
    if (s.dp3On && dp3 >= 1 && dp3 <= L && (threePrimeAnneals(A, B, L, dp3) || threePrimeAnneals(B, A, L, dp3)))
        return false;
    return true;
}

QByteArray primerString(const PrimerDic& p, const PrimerUnion& u, const PrimerResult& range) {
    QByteArray out;
    const quint8* P = primerSets(p, u, range);
    for (qint64 i = 0; i < p.last - p.first + 1; ++i)
        out.append(NucleotideCode::NumtoDNA(P[i]));
    return out;
}

PrimerResult search(const std::vector<PrimerRow>& rows, const PrimerRange& range, const PrimerSettings& s,
                    const std::atomic<bool>* running, const Progress& progress) {
    PrimerResult result = grownRange(range, s);
    const PrimerUnion u = setSequence(rows, result, s);
    const qint64 T = result.T, L = s.L;
    auto goOn = [running] { return !running || running->load(std::memory_order_relaxed); };
    std::optional<MeetBits> meetU, meetV;
    if (s.hideMulti) meetU.emplace(u.U, T), meetV.emplace(u.V, T);
    const Scan scan{u, result, s, meetU ? &*meetU : nullptr, meetV ? &*meetV : nullptr};

    // One strand: starts from..to over a buffer, in chunks over threads, merged in start order.
    auto scanStrand = [&](bool forward, const QByteArray& buffer, qint64 from, qint64 to) {
        if (L < 1 || to < from) return;
        const qint64 windows = to - from + 1;
        const size_t threads = size_t(std::clamp<qint64>(std::thread::hardware_concurrency(), 1, 8));
        const qint64 chunk = std::max<qint64>(256, windows / qint64(threads * 8) + 1);
        const size_t chunks = size_t((windows + chunk - 1) / chunk);
        // One list per chunk lets the threads store without a lock, and joining the lists by chunk
        // number restores the scan order.
        std::vector<std::vector<PrimerDic>> found(chunks);
        std::atomic<size_t> next{0};
        std::atomic<qint64> done{0};
        auto work = [&](bool report) {
            for (size_t c; (c = next.fetch_add(1)) < chunks;) {
                const qint64 a = from + qint64(c) * chunk, b = std::min(to, a + chunk - 1);
                for (qint64 st = a; st <= b; ++st) {
                    if (!goOn()) return;
                    const quint8* P = at(buffer, st);
                    qint64 com1 = 0;
                    if (!passesLocalChecks(P, s, &com1) || !scan.unique(P)) continue;
                    PrimerDic p{forward, forward ? st : T - L + 2 - st, forward ? st + L - 1 : T + 1 - st, com1};
                    found[c].push_back(p);
                }
                done += b - a + 1;
                // Just the calling thread passes report true, so progress is called on that
                // thread.
                if (report && progress) progress(double(done.load()) / double(windows));
            }
        };
        std::vector<std::thread> pool;
        for (size_t t = 1; t < std::min(threads, chunks); ++t)
            pool.emplace_back(work, false);
        work(true);
        for (std::thread& t : pool)
            t.join();
        for (auto& f : found)
            result.primers.insert(result.primers.end(), f.begin(), f.end());
        if (progress) progress(0);
    };
    if (s.dir5) scanStrand(true, u.U, result.gFirst, result.gLast - L + 1);
    // The same range seen from V: T 100, columns 11 to 80 and L 20 give forward starts 11 to 61
    // and V starts 21 to 71.
    if (s.dir3 && goOn()) scanStrand(false, u.V, T + 1 - result.gLast, T + 2 - result.gFirst - L);
    if (!goOn()) {
        result.cancelled = true;
        return result;
    }
    if (!(s.dir5 && s.dir3)) return result;

    // Pairing: the relation is symmetric, so the passes keep exactly the primers with a partner.
    std::vector<std::pair<qint64, size_t>> forwardByFirst, reverseByFirst;
    for (size_t i = 0; i < result.primers.size(); ++i)
        (result.primers[i].forward ? forwardByFirst : reverseByFirst).emplace_back(result.primers[i].first, i);
    std::sort(forwardByFirst.begin(), forwardByFirst.end());
    std::sort(reverseByFirst.begin(), reverseByFirst.end());
    // Without product bounds the offsets are a quarter of the type's range, so that adding a first
    // to them does not overflow.
    const qint64 lowOffset = s.productOn ? s.plMin - L : std::numeric_limits<qint64>::min() / 4;
    const qint64 highOffset = s.productOn ? s.plMax - L : std::numeric_limits<qint64>::max() / 4;
    std::vector<PrimerDic> kept;
    for (size_t i = 0; i < result.primers.size(); ++i) {
        if (!goOn()) {
            result.cancelled = true;
            return result; // the list stays as the scans left it
        }
        const PrimerDic& a = result.primers[i];
        if (progress) progress(double(i) / double(result.primers.size()));
        // Partner firsts: forward A needs B.first in (A.first + L, ...] within the product bounds;
        // reverse A needs B.first < A.first - L.
        qint64 lo, hi;
        if (a.forward) {
            // With L 20 and products of 100 to 400 the offsets are 80 and 380, so a forward primer
            // at 1 looks for reverse firsts 81 to 381.
            lo = std::max(a.first + L + 1, a.first + lowOffset);
            hi = a.first + highOffset;
        } else {
            lo = a.first - highOffset;
            hi = std::min(a.first - L - 1, a.first - lowOffset);
        }
        const auto& others = a.forward ? reverseByFirst : forwardByFirst;
        // Index 0 sorts before the other entries with the same first, so none of them is skipped.
        auto it = std::lower_bound(others.begin(), others.end(), std::make_pair(lo, size_t(0)));
        bool partner = false;
        for (; it != others.end() && it->first <= hi && !partner; ++it)
            partner = pairs(a, result.primers[it->second], u, result, s);
        if (partner) kept.push_back(a);
    }
    if (progress) progress(0);
    // Replaced after the loop because the sorted lists hold indexes into result.primers.
    result.primers = std::move(kept);
    return result;
}

} // namespace PrimerSearch
