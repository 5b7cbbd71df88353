/*
 * Places reads one by one against alignedSeq, a profile that can grow and widen as reads join it.
 * _alignmentCore looks for a seed, an exact window of w letters found through hashed keys on
 * either strand; _mixSeq then extends it both ways, opening gaps in the read or the profile, and
 * the read moves from sourceArray to containedArray. Columns inserted into the profile are passed
 * on to the placed rows by _insertTo. Edits of alignedSeq are followed by profileChanged, because
 * both key indexes are judged stale by comparing m_profileVersion.
 */
#include "analysis/ReadAligner.h"

#include "analysis/NucleotideCode.h"
#include "analysis/ReadTrimming.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kBase = 0x9E3779B97F4A7C15ull;

inline unsigned baseSet(char c) {
    return NucleotideCode::DNAtoNum(c) & NucleotideCode::kBaseBits;
}
inline bool seeds(unsigned code) {
    return code != 0 && code != NucleotideCode::kBaseBits;
}

// The key of a window of w letters that all seed (never 0), or 0.
std::uint64_t keyOf(const char* p, qint64 w) {
    std::uint64_t h = 0;
    for (qint64 t = 0; t < w; ++t) {
        const unsigned c = baseSet(p[t]);
        if (!seeds(c)) return 0;
        h = h * kBase + c;
    }
    // Bit 0 is forced on because 0 means no key and an empty slot. Different windows can share a
    // key, so a hit needs _getValueOf before it is used as a seed.
    return h | 1;
}

// The keys of every window of w letters of s (0 where a window holds a letter that does not seed).
void windowKeys(const QByteArray& s, qint64 w, std::vector<std::uint64_t>& out) {
    const qint64 L = s.size();
    out.assign(size_t(std::max<qint64>(L - w + 1, 0)), 0);
    if (w <= 0 || L < w) return;
    std::uint64_t top = 1; // kBase^(w - 1)
    for (qint64 t = 1; t < w; ++t)
        top *= kBase;
    const char* p = s.constData();
    std::uint64_t h = 0;
    qint64 lastBad = -1;
    for (qint64 x = 0; x < L; ++x) {
        const unsigned c = baseSet(p[x]);
        // Removes the letter that leaves the window before the shift: for w 3 the hash aB^2 + bB +
        // c loses aB^2, then becomes bB^2 + cB + d, the sum keyOf builds for that window.
        if (x >= w) h -= top * baseSet(p[x - w]);
        h = h * kBase + c;
        if (!seeds(c)) lastBad = x;
        if (x >= w - 1 && lastBad <= x - w) out[size_t(x - w + 1)] = h | 1;
    }
}

} // namespace

void ReadAligner::KeyIndex::reset(std::size_t expected) {
    std::size_t slots = 16;
    // A power of two lets slot use a mask, and at most half the slots fill while add is called no
    // more than expected times, so probing ends at a free one: 20 keys get 64 slots.
    while (slots < 2 * expected)
        slots *= 2;
    m_keys.assign(slots, 0);
    m_head.assign(slots, -1);
    m_tail.assign(slots, -1);
    m_position.clear();
    m_next.clear();
}

std::size_t ReadAligner::KeyIndex::slot(std::uint64_t key) const {
    const std::size_t mask = m_keys.size() - 1;
    std::size_t x = std::size_t((key * 0xD6E8FEB86659FD93ull) >> 20) & mask;
    while (m_keys[x] && m_keys[x] != key)
        x = (x + 1) & mask;
    return x;
}

// Entries of one key are chained through m_next in the order they were added, so callers that add
// ascending positions get the lowest one first.
void ReadAligner::KeyIndex::add(std::uint64_t key, qint64 position) {
    const std::size_t x = slot(key);
    const qint32 entry = qint32(m_position.size());
    m_position.push_back(position);
    m_next.push_back(-1);
    if (!m_keys[x]) {
        m_keys[x] = key;
        m_head[x] = entry;
    } else {
        m_next[size_t(m_tail[x])] = entry;
    }
    m_tail[x] = entry;
}

qint32 ReadAligner::KeyIndex::first(std::uint64_t key) const {
    if (m_keys.empty()) return -1;
    const std::size_t x = slot(key);
    return m_keys[x] ? m_head[x] : -1;
}

ReadAligner::ReadAligner(const Settings& settings, const Hooks& hooks)
    : m_settings(settings), m_hooks(hooks), m_giGap(ReadTrimming::giGapOf(settings.W)) {}

bool ReadAligner::exact(char a, char b) {
    const unsigned ca = baseSet(a);
    return seeds(ca) && ca == baseSet(b);
}

bool ReadAligner::compatible(char a, char b) {
    return a == b || (baseSet(a) & baseSet(b)) != 0;
}

bool ReadAligner::_getValueOf(const char* probe, const char* profile, qint64 w) const {
    for (qint64 t = 0; t < w; ++t)
        if (!exact(probe[t], profile[t])) return false;
    return true;
}

// Called after a mismatch at i and j, it allows one more in the W - 1 letters that follow: W 10
// needs 8 of 9. If the stretch runs past either end, count stays 0 and the test fails for W above
// 2.
bool ReadAligner::_compareRangeOfShort(const QByteArray& s, qint64 i, const QByteArray& P, qint64 j) const {
    const qint64 W = m_settings.W;
    if (W < 2) return true;
    qint64 count = 0;
    if (i + W - 1 < s.size() && j + W - 1 < P.size())
        for (qint64 t = 1; t < W; ++t)
            count += compatible(s.at(i + t), P.at(j + t));
    return count + 2 >= W;
}

// Makes room for k new profile columns at q in the placed rows. With q 10 and k 2, a row starting
// at 12 moves to 14, and one covering 5 to 14 gets two gaps before its index 5. The read in hand
// is not yet in containedArray, so its caller adjusts it.
void ReadAligner::_insertTo(qint64 q, qint64 k) {
    for (const SequencePtr& c : containedArray) {
        const qint64 f = c->gFrontSpace();
        if (f >= q)
            c->setgFrontSpace(SeqInt(f + k));
        else if (f + c->gSequence().size() > q && k > 0)
            c->gSequence().insert(qsizetype(q - f), QByteArray(qsizetype(k), '-'));
    }
}

void ReadAligner::mismatch(char read, qint64 j) {
    if (m_settings.useReference) return;
    const unsigned r = baseSet(read);
    if (r == 0) return;
    // The profile letter widens to the union, A against G becoming R. The version changes just
    // when the letter does, which saves rebuilding the indexes.
    const char u = NucleotideCode::NumtoDNA(r | baseSet(alignedSeq.at(j)));
    if (u != alignedSeq.at(j)) {
        alignedSeq.data()[j] = u;
        profileChanged();
    }
}

bool ReadAligner::longRange(const QByteArray& s, qint64 i, qint64 j, qint64* i0, qint64* q) {
    const qint64 W = m_settings.W;
    const QByteArray& P = alignedSeq;
    if (W <= 0 || i + W > s.size() || j + W > P.size()) return false;
    // Profile windows are tried at j, j + 10, j + 20 and so on. The index covers the whole class
    // of j % 10 so that later calls can reuse it; for j 37 it starts at 7, and positions below j
    // are skipped.
    const qint64 cls = j % 10;
    if (m_gridVersion != m_profileVersion || m_gridClass != cls) {
        m_gridIndex.reset(size_t(P.size() / 10 + 1));
        for (qint64 x = cls; x + W <= P.size(); x += 10)
            if (const std::uint64_t key = keyOf(P.constData() + x, W)) m_gridIndex.add(key, x);
        m_gridVersion = m_profileVersion;
        m_gridClass = cls;
    }
    std::vector<std::uint64_t> keys;
    windowKeys(s.mid(qsizetype(i)), W, keys);
    for (size_t t = 0; t < keys.size(); ++t) {
        if (!keys[t]) continue;
        for (qint32 e = m_gridIndex.first(keys[t]); e >= 0; e = m_gridIndex.next(e)) {
            const qint64 x = m_gridIndex.position(e);
            if (x < j) continue;
            if (_getValueOf(s.constData() + i + qint64(t), P.constData() + x, W)) {
                *i0 = i + qint64(t);
                *q = x;
                return true;
            }
        }
    }
    return false;
}

bool ReadAligner::_insertHiFn(const SequencePtr& r, qint64& i, qint64& j) {
    QByteArray& s = r->gSequence();
    QByteArray& P = alignedSeq;
    // The smallest gap backed by at least k matching letters wins. m1 counts the matches if the
    // read has k extra letters, m2 if the profile has them; a tie goes to m1.
    for (qint64 k = 1; k <= m_giGap; ++k) {
        qint64 m1 = 0, m2 = 0;
        while (i + k + m1 < s.size() && j + m1 < P.size() && compatible(s.at(i + k + m1), P.at(j + m1)))
            ++m1;
        while (i + m2 < s.size() && j + k + m2 < P.size() && compatible(s.at(i + m2), P.at(j + k + m2)))
            ++m2;
        if (m1 >= k && m1 >= m2) {
            P.insert(qsizetype(j), s.mid(qsizetype(i), qsizetype(k)));
            profileChanged();
            _insertTo(j, k);
            i += k + m1;
            j += k + m1;
            return true;
        }
        if (m2 > m1 && m2 >= k) {
            s.insert(qsizetype(i), QByteArray(qsizetype(k), '-'));
            i += k + m2;
            j += k + m2;
            return true;
        }
    }
    qint64 i0 = 0, q = 0;
    if (!longRange(s, i, j, &i0, &q)) return false;
    // With i 30, i0 34, j 50 and q 70 the profile takes 4 read letters at 70 and the read takes 20
    // gaps at 30. The seed is then at 54 in the read and 74 in the profile, both 24 further on.
    // The letters must be copied out before the gaps shift them.
    P.insert(qsizetype(q), s.mid(qsizetype(i), qsizetype(i0 - i)));
    profileChanged();
    _insertTo(q, i0 - i);
    if (q > j) s.insert(qsizetype(i), QByteArray(qsizetype(q - j), '-'));
    const qint64 W = m_settings.W;
    const qint64 ni = i0 + W + (q - j), nj = q + (i0 - i) + W;
    i = ni;
    j = nj;
    return true;
}

bool ReadAligner::_insertHiFnRev(const SequencePtr& r, qint64& i, qint64& j) {
    if (m_giGap < 1) return false;
    QByteArray& s = r->gSequence();
    QByteArray& P = alignedSeq;
    for (qint64 k = 1; k <= m_giGap; ++k) {
        qint64 m1 = 0, m2 = 0;
        while (i - k - m1 >= 0 && j - m1 >= 0 && compatible(s.at(i - k - m1), P.at(j - m1)))
            ++m1;
        while (i - m2 >= 0 && j - k - m2 >= 0 && compatible(s.at(i - m2), P.at(j - k - m2)))
            ++m2;
        if (m1 >= k && m2 <= m1) {
            // With k 2, m1 4, i 20 and j 40, read letters 19 and 20 go in at 41, then i is 14 and
            // j 36. j drops by m1 alone, as columns before the insertion keep their index.
            P.insert(qsizetype(j + 1), s.mid(qsizetype(i - k + 1), qsizetype(k)));
            profileChanged();
            _insertTo(j + 1, k);
            i -= m1 + k;
            j -= m1;
            return true;
        }
        if (m2 > m1 && m2 >= k) {
            s.insert(qsizetype(i + 1), QByteArray(qsizetype(k), '-'));
            i -= m2;
            j -= m2 + k;
            return true;
        }
    }
    return false;
}

// Extends the seed at read index o and profile index p. The forward pass goes first: its
// insertions fall after the seed, so o and p still hold for the backward pass, which finally sets
// the read's front space.
void ReadAligner::_mixSeq(const SequencePtr& r, qint64 o, qint64 p, qint64 w) {
    QByteArray& s = r->gSequence();
    QByteArray& P = alignedSeq;
    const qint64 W = m_settings.W;
    // Forward, from just after the seed.
    qint64 i = o + w, j = p + w, insertions = 0;
    for (;;) {
        if (!running()) return;
        if (i >= s.size()) break;
        if (j >= P.size()) {
            // A jump past the profile's end leaves the letters it passed over past the end too.
            const qint64 from = std::max<qint64>(i - (j - P.size()), 0);
            // With j 2 past the end and i 60, the letters from 58 on are appended.
            P.append(s.mid(qsizetype(from)));
            profileChanged();
            break;
        }
        if (compatible(s.at(i), P.at(j))) {
            ++i;
            ++j;
        } else if (_compareRangeOfShort(s, i, P, j)) {
            i += W;
            j += W;
        } else if (_insertHiFn(r, i, j)) {
            // The insertion past the limit is still applied, and then the rest of the read is left
            // as it stands.
            if (++insertions > m_giGap) break;
        } else {
            mismatch(s.at(i), j);
            ++i;
            ++j;
        }
    }
    // Backward, from the seed's first letter.
    i = o;
    j = p;
    insertions = 0;
    // The read's first residue lands at profile index j - i; before the profile's start the profile
    // takes the read's letters there and every placed row moves right.
    auto startAt = [&](qint64 front) {
        if (front >= 0) {
            r->setgFrontSpace(SeqInt(front));
            return;
        }
        P.prepend(s.left(qsizetype(-front)));
        profileChanged();
        _insertTo(0, -front);
        r->setgFrontSpace(0);
    };
    for (;;) {
        if (!running()) return;
        if (i < 0) return startAt(j - i);
        // With i 3, letters 0 to 3 lie before the profile and the front is -4.
        if (j < 0) return startAt(-(i + 1));
        if (compatible(s.at(i), P.at(j))) {
            --i;
            --j;
        } else if (_insertHiFnRev(r, i, j)) {
            if (++insertions > m_giGap) return startAt(j - i);
        } else {
            mismatch(s.at(i), j);
            --i;
            --j;
        }
    }
}

const ReadAligner::ReadKeys& ReadAligner::keysOf(const SequencePtr& read, qint64 w) {
    ReadKeys& k = m_readKeys[read.get()];
    if (k.w != w) {
        k.w = w;
        k.sc = NucleotideCode::setComplement(read->gSequence());
        windowKeys(read->gSequence(), w, k.f);
        windowKeys(k.sc, w, k.r);
    }
    return k;
}

void ReadAligner::buildProbeIndex(qint64 w) {
    if (m_indexVersion == m_profileVersion && m_indexW == w) return;
    m_indexVersion = m_profileVersion;
    m_indexW = w;
    const QByteArray& P = alignedSeq;
    m_probeIndex.reset(size_t(3 * w + 1 + P.size() / (w + 1)));
    auto add = [&](qint64 p) {
        if (const std::uint64_t key = keyOf(P.constData() + p, w)) m_probeIndex.add(key, p);
    };
    // Profile offsets 0, 1, ... 3w, then every (w + 1)-th: 4w + 1, 5w + 2, ...
    for (qint64 p = 0; p <= 3 * w && p + w <= P.size(); ++p)
        add(p);
    // Starts are at most w + 1 apart, so a run of 2w profile letters that all seed contains a
    // sampled window: for w 20 the samples go on from 60 to 81, 102, 123.
    for (qint64 p = 4 * w + 1; p + w <= P.size(); p += w + 1)
        add(p);
}

// Positions were added in ascending order, so the first confirmed entry is the lowest.
qint64 ReadAligner::firstSampled(std::uint64_t key, const char* probe, qint64 w) const {
    for (qint32 e = m_probeIndex.first(key); e >= 0; e = m_probeIndex.next(e))
        if (_getValueOf(probe, alignedSeq.constData() + m_probeIndex.position(e), w)) return m_probeIndex.position(e);
    return -1;
}

// A cheap filter on keys alone: false means search would find nothing, while true can still come
// from a shared key.
bool ReadAligner::mayMatch(const ReadKeys& keys, qint64 o) const {
    for (size_t t = size_t(o); t < keys.f.size(); ++t)
        if ((keys.f[t] && m_probeIndex.contains(keys.f[t])) || (keys.r[t] && m_probeIndex.contains(keys.r[t])))
            return true;
    return false;
}

ReadAligner::Seed ReadAligner::search(const QByteArray& s, const ReadKeys& keys, qint64 o, qint64 w) {
    for (size_t t = size_t(o); t < keys.f.size(); ++t) {
        if (!running()) return {};
        // The lowest read offset decides first, then the lower profile position, and a tie goes to
        // the forward strand.
        const qint64 pf = keys.f[t] ? firstSampled(keys.f[t], s.constData() + t, w) : -1;
        const qint64 pr = keys.r[t] ? firstSampled(keys.r[t], keys.sc.constData() + t, w) : -1;
        if (pf >= 0 && (pr < 0 || pf <= pr)) return {qint64(t), pf, false};
        if (pr >= 0) return {qint64(t), pr, true};
    }
    return {};
}

void ReadAligner::_alignmentCore() {
    const qint64 rows = qint64(containedArray.size() + sourceArray.size());
    while (!sourceArray.empty() && running()) {
        if (m_hooks.progress) m_hooks.progress(double(rows - qint64(sourceArray.size())) / double(rows));
        // w starts afresh in each pass and can shrink within it: a read of 12 letters lowers a
        // larger w to 12 for the reads after it too.
        qint64 w = m_settings.W;
        bool placed = false;
        for (size_t idx = 0; idx < sourceArray.size() && running(); ++idx) {
            const SequencePtr r = sourceArray[idx];
            const qint64 L = r->gSequence().size();
            // An empty read (trimmed away) is not searched.
            if (L > 0) {
                w = std::min(w, L);
                // The search starts a third into the read, leaving what lies before to the
                // backward pass, but keeps one full window: L 24 and w 20 give 8, then 4.
                qint64 o = L / 3;
                if (L - o < w) o = L - w;
                buildProbeIndex(w);
                const ReadKeys& keys = keysOf(r, w);
                const Seed seed = mayMatch(keys, o) ? search(r->gSequence(), keys, o, w) : Seed{};
                if (seed.o >= 0) {
                    if (seed.reverse) {
                        // The offset of a reverse seed counts in the complemented sequence, so the
                        // read has to be turned before _mixSeq.
                        if (m_hooks.reverseRead)
                            m_hooks.reverseRead(r);
                        else
                            r->gSequence() = NucleotideCode::setComplement(r->gSequence());
                    }
                    // Dropped before _mixSeq edits the read, as the keys describe its old letters.
                    m_readKeys.erase(r.get());
                    _mixSeq(r, seed.o, seed.p, w);
                    if (!running()) return;
                    sourceArray.erase(sourceArray.begin() + qsizetype(idx));
                    containedArray.push_back(r);
                    if (m_hooks.readDone) m_hooks.readDone(r, true);
                    placed = true;
                    // The next pass starts again from the first waiting read, since the profile
                    // may have changed.
                    break;
                }
            }
            if (m_hooks.readDone) m_hooks.readDone(r, false);
        }
        if (!placed) break;
    }
    if (m_hooks.progress) m_hooks.progress(0);
}
