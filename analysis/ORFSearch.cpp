/*
 * Finds start and stop codons on both strands of sequence rows and derives open reading frames
 * from them. A classifier built once from the settings turns three neighboring characters into a
 * table index, so one pass over a row fills its four hit lists, each sorted in reading direction.
 * endOf and endsOfStarts rely on that order to pair a start with its first in-frame stop, across
 * the origin on circular rows. Frames and lengths are counted in map positions, while hits and
 * results hold columns. An end column outside the row marks an ORF that crosses the origin;
 * reportText and makeBOX fold it back.
 */
#include "analysis/ORFSearch.h"

#include "analysis/NucleotideCode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <thread>

ORFSettings ORFSettings::fromFactorDic(const FactorDic& dic, const CodonTranslator& table, bool ignoreHiFn, bool mixOK,
                                       bool revDisp) {
    ORFSettings s;
    s.gIgnoreHiFn = ignoreHiFn;
    s.gMixOK = mixOK;
    s.bRevDisp = revDisp;
    s.findWithCodeOnlyTerm = dic.findWithCodeOnlyTerm.value_or(false);
    s.gBioProperty = dic.gBioProperty;
    // Fills both extent fields, which rowFrame later compares with a row's own ends to tell
    // whether it is a full row.
    layoutExtent(dic.gSequenceArray, &s.gFrontLenMin, &s.gSeqLenMax);
    s.starts = table.getStartArray();
    s.stops = table.getStopArray();
    return s;
}

// The classifier, the row scan and _findTerm all take their matching rules from here, so their
// results stay comparable.
TermSearchSettings ORFSettings::termSearchSettings() const {
    TermSearchSettings t;
    t.gbFindHiFn = gIgnoreHiFn;
    t.gbFindWithCode = gMixOK;
    t.bUpperLower = true; // codons are compared without regard to case
    t.gbFindWithX = false;
    t.findWithCodeOnlyTerm = findWithCodeOnlyTerm;
    t.gBioProperty = gBioProperty;
    t.gFrontLenMin = gFrontLenMin;
    t.gSeqLenMax = gSeqLenMax;
    return t;
}

// ---- positions ----

qint64 ORFRow::gappedPos(qint64 n) const {
    // With f = 2, L = 10 and a gap in column 5, pos(12) is 11, so column 13 gets 11 + pos(3) - 2 =
    // 12.
    if (n > e) return pos(e) + pos(n - L) - f; // one lap on: positions continue after the row's last
    // Gaps up to and including n are taken off, so a gap column shares the position of the residue
    // before it.
    return n - qint64(std::upper_bound(gaps.begin(), gaps.end(), n) - gaps.begin());
}

qint64 ORFRow::columnOf(qint64 p) const {
    if (!ignoreHiFn) return p;
    const qint64 last = pos(e);
    // The inverse of the lap step in gappedPos: take one lap off, look up the column, add L.
    if (p > last) return columnOf(p - last + f) + L;
    // Each round adds the gaps found up to the current guess, which may bring in more. With gaps 3
    // and 4, p = 3 goes 3, 4, 5 and stops, as pos(5) is 3. The guess can only grow and the gaps
    // are finite, so the loop ends.
    qint64 n = p;
    for (;;) { // the smallest column whose position is p
        const qint64 next = p + qint64(std::upper_bound(gaps.begin(), gaps.end(), n) - gaps.begin());
        if (next == n) return n;
        n = next;
    }
}

// Gives 0 to 2 for negative values too (-1 becomes 2), because the result is used as an array
// index.
static qint64 mod3(qint64 v) {
    return ((v % 3) + 3) % 3;
}

// Equals stopFrame of the stops that are in frame with this start: a start at 4 has stops ending
// at 6, 9 and so on, class 0; on the complementary strand a start at 9 has them ending at 7 and 4,
// class 1.
qint64 ORFRow::startFrame(const CodonHit& h, bool reverse) const {
    return reverse ? mod3(pos(h.charNo) + 1) : mod3(pos(h.charNo) - 1);
}

qint64 ORFRow::stopFrame(const CodonHit& h, bool) const {
    return mod3(pos(h.charNo2));
}

// ---- the codon search ----

namespace {

// The four codon sets (starts, stops; given and complementary strand) as one table over three characters:
// characters that match the same codons at every codon place share a class, and a table of class triples
// gives a bit per set.
class CodonClassifier {
public:
    explicit CodonClassifier(const ORFSettings& s) {
        const TermSearch search(s.termSearchSettings());
        const TermMatchRules rules = s.termSearchSettings().rules();
        // The index in this array is the bit number in the flags: 0 starts, 1 stops, 2 and 3 the
        // same for the complementary strand. Those two hold the terms as they read on the given
        // strand, so one left-to-right scan serves both strands.
        std::array<QStringList, 4> sets{s.starts, s.stops, {}, {}};
        for (const QString& c : s.starts)
            sets[2].append(search.complementTerm(c));
        for (const QString& c : s.stops)
            sets[3].append(search.complementTerm(c));
        // A character's signature: for each set and place, which codons it matches there.
        using Signature = std::array<std::vector<bool>, 12>;
        std::map<Signature, int> classes;
        std::vector<Signature> signatures;
        for (int b = 0; b < 256; ++b) {
            // One entry per codon, in list order, so that index i means the same codon at all
            // three places. A codon of another length gets false before its characters are read
            // and so can't match.
            Signature sig;
            for (int set = 0; set < 4; ++set)
                for (int place = 0; place < 3; ++place)
                    for (const QString& codon : sets[size_t(set)])
                        sig[size_t(set * 3 + place)].push_back(codon.size() == 3 &&
                                                               rules.matches(codon[place].unicode(), char(b)));
            // The number is taken before the insertion, so classes count up from 0 in the order of
            // signatures. 256 bytes give at most 256 classes, which fits quint8.
            auto [it, added] = classes.emplace(sig, int(classes.size()));
            if (added) signatures.push_back(sig);
            m_class[size_t(b)] = quint8(it->second);
        }
        m_k = int(signatures.size());
        // Five classes take 3 bits and a table of 512 entries; a single class takes 0 bits and one
        // entry.
        while ((1 << m_bits) < m_k)
            ++m_bits;
        m_flags.assign(size_t(1) << (3 * m_bits), 0);
        // All three places must match the same codon i. With stops TAA, TAG and TGA, the triple
        // TGG fits some codon at each place but no single one at all three, so it gets no stop
        // bit.
        for (int a = 0; a < m_k; ++a)
            for (int b = 0; b < m_k; ++b)
                for (int c = 0; c < m_k; ++c) {
                    quint8 flags = 0;
                    for (int set = 0; set < 4; ++set) {
                        const size_t codons = size_t(sets[size_t(set)].size());
                        for (size_t i = 0; i < codons; ++i)
                            if (signatures[size_t(a)][size_t(set * 3)][i] &&
                                signatures[size_t(b)][size_t(set * 3 + 1)][i] &&
                                signatures[size_t(c)][size_t(set * 3 + 2)][i])
                                flags |= quint8(1 << set);
                    }
                    m_flags[size_t((a << (2 * m_bits)) | (b << m_bits) | c)] = flags;
                }
    }
    quint8 classOf(char c) const { return m_class[uchar(c)]; }
    const quint8* classes() const { return m_class.data(); }
    const quint8* flagTable() const { return m_flags.data(); }
    int bits() const { return m_bits; }
    // The index is packed as in the constructor and in the row scan, and the three must agree:
    // with 3 bits, classes 1, 2, 3 give 64 + 16 + 3 = 83.
    quint8 flags(int a, int b, int c) const { return m_flags[size_t((a << (2 * m_bits)) | (b << m_bits) | c)]; }

private:
    std::array<quint8, 256> m_class{};
    int m_k = 1;
    int m_bits = 0; // class numbers take this many bits in a table index
    std::vector<quint8> m_flags;
};

// Sets everything but the hits, so the result can already answer position queries.
ORFRow rowFrame(const SequencePtr& row, const ORFSettings& settings) {
    ORFRow r;
    r.sequence = row;
    r.f = row->gFrontSpace();
    r.L = row->gSequence().size();
    r.e = r.f + r.L;
    r.ignoreHiFn = settings.gIgnoreHiFn;
    // A row that leaves columns of the layout empty at either end is treated as linear, even in a
    // circular document.
    r.circular = settings.gBioProperty == 3 && r.f == settings.gFrontLenMin && r.e == settings.gSeqLenMax;
    if (r.ignoreHiFn) {
        const char* s = row->gSequence().constData();
        // Gaps are stored as 1-based columns in ascending order, which the binary searches in the
        // position methods need: f = 2 and "A-C" give column 4.
        for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '-', size_t(s + r.L - p)))); ++p)
            r.gaps.push_back(r.f + (p - s) + 1);
    }
    return r;
}

ORFRow findRowWith(const SequencePtr& row, const ORFSettings& settings, const CodonClassifier& codons) {
    ORFRow r = rowFrame(row, settings);
    const TermSearch search(settings.termSearchSettings());
    // The search string may be lengthened for codons over the origin, so that is done on a copy;
    // hits there lie past e and pos counts them one lap on.
    TermSearchRow copy{row, row->gSequence(), row->gFrontSpace()};
    search.addStringForPlasmidFind(copy, 3);
    const qint64 n = copy.residues.size();
    // Too short for a codon, or columns that would not fit the 32 bits of a hit: the row comes
    // back with its frame and no hits.
    if (n < 3 || r.f + n >= INT32_MAX) return r;
    const SearchElements el = SearchElements::from(copy.residues, settings.gIgnoreHiFn);
    const char* b = el.bytes.constData();
    const qint64 count = el.size();
    // Starts from 1 to n - 2 (1-based), as the term search tries them.
    const qint64 starts = std::min(el.countBefore(n - 2), count - 2);
    if (starts <= 0) return r;
    // Every place is written to the four lists and kept by its flag: no branch per place.
    thread_local std::vector<CodonHit> scratch[4];
    for (std::vector<CodonHit>& v : scratch)
        if (v.size() < size_t(starts)) v.resize(size_t(starts));
    CodonHit* out[4] = {scratch[0].data(), scratch[1].data(), scratch[2].data(), scratch[3].data()};
    qint64 kept[4] = {0, 0, 0, 0};
    // Without the complementary strand bits 2 and 3 are masked off, so startsR and stopsR stay
    // empty.
    const quint8 mask = settings.bRevDisp ? 15 : 3;
    auto scan = [&](auto positionOf) {
        CodonHit *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3];
        qint64 k0 = 0, k1 = 0, k2 = 0, k3 = 0;
        const qint64 f = r.f;
        const quint8* cls = codons.classes();
        const quint8* table = codons.flagTable();
        const int bits = codons.bits();
        const unsigned char* u = reinterpret_cast<const unsigned char*>(b);
        for (qint64 i = 0; i < starts; ++i) {
            const unsigned index =
                (unsigned(cls[u[i]]) << (2 * bits)) | (unsigned(cls[u[i + 1]]) << bits) | cls[u[i + 2]];
            const unsigned flags = table[index] & mask;
            // Offsets count from 0 and columns from 1 after the leading space: f = 2 and offsets 0
            // to 2 give columns 3 and 5. With a skipped gap inside the codon, last lies further
            // off.
            const qint32 first = qint32(f + positionOf(i) + 1), last = qint32(f + positionOf(i + 2) + 1);
            // The write always happens, but the index moves on only when the flag is set;
            // otherwise the next place overwrites the slot. As k0 is at most i, the write stays in
            // bounds.
            o0[k0] = {first, last};
            k0 += flags & 1;
            o1[k1] = {first, last};
            k1 += (flags >> 1) & 1;
            // Swapped, since the complementary strand reads the codon from its higher column down.
            o2[k2] = {last, first};
            k2 += (flags >> 2) & 1;
            o3[k3] = {last, first};
            k3 += (flags >> 3) & 1;
        }
        kept[0] = k0;
        kept[1] = k1;
        kept[2] = k2;
        kept[3] = k3;
    };
    // An empty at means that elements and offsets coincide, so the common scan is spared the
    // lookup.
    if (el.at.empty())
        scan([](qint64 i) { return i; });
    else
        scan([&el](qint64 i) { return el.at[size_t(i)]; });
    r.starts.assign(out[0], out[0] + kept[0]);
    r.stops.assign(out[1], out[1] + kept[1]);
    r.startsR.assign(out[2], out[2] + kept[2]);
    r.stopsR.assign(out[3], out[3] + kept[3]);
    // The scan found these by rising column; reading direction needs them falling, and the
    // searches in endOf and endsOfStarts depend on it.
    std::reverse(r.startsR.begin(), r.startsR.end());
    std::reverse(r.stopsR.begin(), r.stopsR.end());
    return r;
}

} // namespace

namespace ORFSearch {

// Builds the whole classifier for one row; for many rows hiFnChanged shares a single one.
ORFRow findRow(const SequencePtr& row, const ORFSettings& settings) {
    return findRowWith(row, settings, CodonClassifier(settings));
}

std::vector<ORFRow> hiFnChanged(const SequenceArray& shownRows, const ORFSettings& settings,
                                const std::atomic<bool>* gbContinue, const std::function<void(double)>& progress,
                                int threads) {
    const CodonClassifier codons(settings);
    std::vector<ORFRow> rows(shownRows.size());
    std::atomic<size_t> next{0}, done{0};
    std::atomic<int> mark{0};
    // The counter hands each index to one thread, so rows are written without a lock, and the
    // shared classifier is only read.
    auto work = [&](bool reports) {
        for (size_t i; (i = next.fetch_add(1)) < rows.size();) {
            if (gbContinue && !gbContinue->load(std::memory_order_relaxed)) return;
            rows[i] = findRowWith(shownRows[i], settings, codons);
            const size_t d = done.fetch_add(1) + 1;
            if (reports && progress) {
                // Counts the rows of all threads, but progress is called from the calling thread
                // alone, and only when the whole percentage has risen.
                const int percent = int(d * 100 / rows.size());
                if (percent > mark.load()) {
                    mark.store(percent);
                    progress(double(d) / double(rows.size()));
                }
            }
        }
    };
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // No more threads than rows, and at least one, the caller itself, which works along before it
    // joins the others.
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(1, rows.size())));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work, false);
    work(true);
    for (std::thread& t : workers)
        t.join();
    if (gbContinue && !gbContinue->load()) {
        // Rows not reached keep only their frame, so a map can still be drawn.
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].sequence) rows[i] = rowFrame(shownRows[i], settings);
    }
    return rows;
}

// Hits come codon by codon, not sorted by column, and a place that two codons match appears twice,
// whereas findRow lists it once. Sort and drop duplicates before comparing the two.
std::vector<CodonHit> _findTerm(const SequencePtr& row, const ORFSettings& settings, bool stops, bool reverse) {
    const TermSearch search(settings.termSearchSettings());
    TermSearchRow copy{row, row->gSequence(), row->gFrontSpace()};
    search.addStringForPlasmidFind(copy, 3);
    std::vector<CodonHit> hits;
    const qint64 n = copy.residues.size();
    for (const QString& codon : stops ? settings.stops : settings.starts) {
        const QString term = reverse ? search.complementTerm(codon) : codon;
        for (qint64 p = 1; p <= n - 2; ++p)
            if (const FindDicPtr h = search.theCheckCore(copy, term, p, 3))
                hits.push_back(reverse ? CodonHit{qint32(h->charNo2), qint32(h->charNo)}
                                       : CodonHit{qint32(h->charNo), qint32(h->charNo2)});
    }
    return hits;
}

// ---- ORFs ----

namespace {

// The ORF from map position s to an in-frame stop in reading direction.
ORFEnd toStop(const ORFRow& r, qint64 s, const CodonHit& T, bool reverse) {
    // Both ends count, the stop codon included: from 1 to a stop ending at 9 the length is 9.
    const qint64 t = r.pos(T.charNo2);
    return reverse ? ORFEnd{T.charNo2, s - t + 1} : ORFEnd{T.charNo2, t - s + 1};
}

// Without a stop before the row's end: across the origin to the first in-frame stop of the lap (wrap, found by
// the caller among the stops of the needed frame), else the last complete codon.
ORFEnd withoutStop(const ORFRow& r, qint64 s, bool reverse, const CodonHit* wrap) {
    const qint64 last = r.pos(r.e);
    // The start itself counts. The first position is f + 1, which makes s - f on the complementary
    // strand.
    const qint64 L1 = reverse ? s - r.f : last - s + 1; // positions to the row's end in reading direction
    if (wrap) {
        const qint64 t = r.pos(wrap->charNo2);
        // With f = 0, L = 10, s = 5 and a stop ending at 3, L1 is 6, the length 9 and the end
        // column 13. On the complementary strand, s = 4 and a stop ending at 9 give length 6 and
        // end column -1; taking off e makes the column at most 0, which marks the crossing.
        return reverse ? ORFEnd{wrap->charNo2 - r.e, L1 + last - t + 1} : ORFEnd{wrap->charNo2 + r.L, L1 + t - r.f};
    }
    // Eight positions left make two codons, length 6; fewer than three give the empty result,
    // whose measure of 0 means no ORF.
    const qint64 len = L1 / 3 * 3;
    if (len < 3) return {};
    return {r.columnOf(reverse ? s - len + 1 : s + len - 1), len};
}

// The frame class of a stop (its last base's position mod 3) that ends an ORF from s, and that of a stop
// after the origin.
qint64 classAfter(qint64 s, bool reverse) {
    return reverse ? mod3(s + 1) : mod3(s - 1);
}
qint64 classAcross(const ORFRow& r, qint64 s, bool reverse) {
    // Solves for the stop position that makes the length in withoutStop divisible by 3. With f =
    // 0, last = 10 and s = 5, six positions remain, so the stop must be in class 0, such as one
    // ending at 3.
    const qint64 last = r.pos(r.e);
    return reverse ? mod3(s - r.f + last + 1) : mod3(r.f - (last - s + 1));
}

// The first stop of each frame class in list order (the stops after the origin).
std::array<const CodonHit*, 3> firstByClass(const ORFRow& r, bool reverse) {
    std::array<const CodonHit*, 3> first{nullptr, nullptr, nullptr};
    for (const CodonHit& T : reverse ? r.stopsR : r.stops) {
        const qint64 c = mod3(r.pos(T.charNo2));
        // The lists run in reading direction, so the first of a class is the nearest after the
        // origin. The pointers lead into r's lists, which must stay unchanged while they are used.
        if (!first[size_t(c)]) first[size_t(c)] = &T;
        if (first[0] && first[1] && first[2]) break;
    }
    return first;
}

} // namespace

// Must give the same answer as endsOfStarts; this one suits a single start, as it searches the
// stops anew.
ORFEnd endOf(const ORFRow& r, const CodonHit& S, bool reverse) {
    const qint64 s = r.pos(S.charNo);
    const std::vector<CodonHit>& stops = reverse ? r.stopsR : r.stops;
    // Stops begin after the start codon: a greater charNo (a smaller one on the complementary strand).
    auto it = reverse ? std::upper_bound(stops.begin(), stops.end(), S.charNo,
                                         [](qint64 c, const CodonHit& h) { return c > h.charNo; })
                      : std::upper_bound(stops.begin(), stops.end(), S.charNo,
                                         [](qint64 c, const CodonHit& h) { return c < h.charNo; });
    const qint64 need = classAfter(s, reverse);
    // Stops that overlap the start codon are in another frame and are passed over here.
    for (; it != stops.end(); ++it)
        if (mod3(r.pos(it->charNo2)) == need) return toStop(r, s, *it, reverse);
    const CodonHit* wrap = r.circular ? firstByClass(r, reverse)[size_t(classAcross(r, s, reverse))] : nullptr;
    return withoutStop(r, s, reverse, wrap);
}

std::vector<ORFEnd> endsOfStarts(const ORFRow& r, bool reverse) {
    const std::vector<CodonHit>& starts = reverse ? r.startsR : r.starts;
    const std::vector<CodonHit>& stops = reverse ? r.stopsR : r.stops;
    std::vector<ORFEnd> ends(starts.size());
    const std::array<const CodonHit*, 3> across =
        r.circular ? firstByClass(r, reverse) : std::array<const CodonHit*, 3>{nullptr, nullptr, nullptr};
    // From the end of the lists to their front: the nearest stop of each frame class after the start.
    std::array<const CodonHit*, 3> nearest{nullptr, nullptr, nullptr};
    qint64 j = qint64(stops.size()) - 1;
    for (qint64 i = qint64(starts.size()) - 1; i >= 0; --i) {
        const CodonHit& S = starts[size_t(i)];
        // A nearer stop replaces the one seen before in its class. j does not go back, so the
        // sweep costs one pass over starts and stops together.
        for (; j >= 0 && (reverse ? stops[size_t(j)].charNo < S.charNo : stops[size_t(j)].charNo > S.charNo); --j)
            nearest[size_t(mod3(r.pos(stops[size_t(j)].charNo2)))] = &stops[size_t(j)];
        const qint64 s = r.pos(S.charNo);
        const CodonHit* T = nearest[size_t(classAfter(s, reverse))];
        // For a row that is not circular, across holds nulls and the ORF ends at the last complete
        // codon.
        ends[size_t(i)] =
            T ? toStop(r, s, *T, reverse) : withoutStop(r, s, reverse, across[size_t(classAcross(r, s, reverse))]);
    }
    return ends;
}

std::optional<SelectionDic> orfOfStart(const ORFRow& row, const CodonHit& start, bool reverse) {
    const ORFEnd end = endOf(row, start, reverse);
    if (end.measure < 1) return std::nullopt;
    SelectionDic d;
    d.Sequence = row.sequence;
    d.charNo = start.charNo;
    // May lie outside the row's columns when the ORF crosses the origin.
    d.charNo2 = end.charNo2;
    return d;
}

std::optional<SelectionDic> _selectLongestORF(const ORFRow& row) {
    qint64 best = 0;
    std::optional<SelectionDic> out;
    for (const bool reverse : {false, true}) {
        const std::vector<CodonHit>& starts = reverse ? row.startsR : row.starts;
        const std::vector<ORFEnd> ends = endsOfStarts(row, reverse);
        for (size_t i = 0; i < starts.size(); ++i) {
            // Strictly greater, so the first of equal length stays, and an end of measure 0 is not
            // taken since best begins at 0.
            if (ends[i].measure > best) {
                best = ends[i].measure;
                out = SelectionDic{row.sequence, starts[i].charNo, ends[i].charNo2, {}};
            }
        }
    }
    return out;
}

SelectionDicArray searchLongest(const std::vector<ORFRow>& rows, int threads) {
    std::vector<std::optional<SelectionDic>> best(rows.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < rows.size();)
            best[i] = _selectLongestORF(rows[i]);
    };
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // At least eight rows per thread: 20 rows run on two, fewer than 16 on the caller alone.
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(1, rows.size() / 8)));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& t : workers)
        t.join();
    SelectionDicArray out;
    // Each row has its own slot, so the order does not depend on the threads; rows without an ORF
    // drop out.
    for (auto it = best.rbegin(); it != best.rend(); ++it)
        if (*it) out.push_back(std::make_shared<SelectionDic>(**it));
    return out;
}

bool togglePicked(SelectionDicArray& gORFArray, const std::vector<ORFRow>& rows, const SelectionDic& orf) {
    // If no row belongs to the ORF this stays null, contains answers false and the ORF is
    // appended.
    const ORFRow* row = nullptr;
    for (const ORFRow& r : rows)
        if (r.sequence == orf.Sequence) row = &r;
    const bool reverse = orf.charNo > orf.charNo2;
    auto contains = [&](const SelectionDic& x) {
        if (x.Sequence != orf.Sequence || (x.charNo > x.charNo2) != reverse || !row) return false;
        // Picking the same ORF again counts as contained, which makes this a toggle. A new 7 to 30
        // also removes a picked 1 to 30, as the starts differ by 6.
        const bool inside = reverse ? orf.charNo <= x.charNo && orf.charNo2 >= x.charNo2
                                    : orf.charNo >= x.charNo && orf.charNo2 <= x.charNo2;
        // Compared in map positions, so that skipped gaps do not shift the frame.
        return inside && mod3(row->pos(orf.charNo) - row->pos(x.charNo)) == 0;
    };
    const auto before = gORFArray.size();
    std::erase_if(gORFArray, [&](const SelectionDicPtr& x) { return contains(*x); });
    if (gORFArray.size() != before) return true;
    gORFArray.push_back(std::make_shared<SelectionDic>(orf));
    return false;
}

QString reportText(const SelectionDic& orf, bool gb0UnCount) {
    const Sequence& s = *orf.Sequence;
    const qint64 f = s.gFrontSpace(), L = s.gSequence().size();
    // Undoes the shifts of withoutStop: with f = 0 and L = 10, end 13 becomes 3 and end -1 becomes
    // 9.
    qint64 end = orf.charNo2;
    if (end > f + L) end -= L; // across the origin: the residue it ends on
    if (end < f + 1) end += f + L;
    qint64 start = orf.charNo;
    // A complementary start codon that spans the origin can begin past the row's end.
    if (start > f + L) start -= L;
    return s.gSequenceName() + QStringLiteral(" : ") + QString::number(s.ResidueNumber(start, gb0UnCount)) +
           QStringLiteral(" ~ ") + QString::number(s.ResidueNumber(end, gb0UnCount));
}

void makeBOX(FactorDic& dic, BioFunctions::Document& document, SelectionDicArray& gORFArray) {
    // Leaves before changeWillOccur, so nothing picked means no change is announced.
    if (gORFArray.empty()) return;
    BoxDicArray boxes;
    for (const SelectionDicPtr& o : gORFArray) {
        auto box = std::make_shared<BoxDic>();
        box->Sequence = o->Sequence;
        box->charNo = o->charNo;
        box->charNo2 = o->charNo2;
        box->Comment = QStringLiteral("Made from Open Reading Frame.");
        box->Property = 0;
        if (box->charNo > box->charNo2) std::swap(box->charNo, box->charNo2);
        const qint64 f = o->Sequence->gFrontSpace(), L = o->Sequence->gSequence().size();
        if (box->charNo < f + 1) { // across the origin on the complementary strand
            // charNo is now the crossing end, which was lowered by e = f + L, while charNo2 is an
            // ordinary column that moves on one lap. With f = 2 and L = 10, -1 to 6 becomes 11 to
            // 16.
            box->charNo += f + L;
            box->charNo2 += L;
        }
        boxes.push_back(std::move(box));
    }
    // The boxes are complete by now; the insertion must stay between the two document calls to be
    // part of the step.
    document.changeWillOccur();
    dic.gBoxArray.insert(dic.gBoxArray.end(), boxes.begin(), boxes.end());
    gORFArray.clear();
    document.changeHadOccur();
}

} // namespace ORFSearch
