/*
 * Finds many terms in rows of residues by looking up short exact seeds, then checking each place
 * they name. The constructor sorts residues and term characters into four classes, cuts suitable
 * terms into pieces and builds one lookup table per seed length. run hands out tasks to worker
 * threads: one for each term that seeds cannot serve, over all rows, and one for each row with all
 * seeded terms together. scanRow collects the row's candidates, and compareAt of the term search
 * decides every hit. The tables are not changed after construction, and each task writes to its
 * own slot, so the results need no lock until they are merged.
 */
#include "analysis/MultiTermSearch.h"

#include "analysis/ParallelFor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

namespace {
// Shorter seeds would occur by chance too often: four bases have only 256 different values.
constexpr qint64 kMinSeed = 4;
// Bounds the table, which has 4^q keys: 1048576 for q = 10.
constexpr int kMaxSeed = 10;
constexpr qint64 kPollEvery = 4096;
// One past the classes 0 to 3, so it can never equal the class of a seeded term's character.
constexpr std::uint8_t kUnknown = 4;
// The order sets the class numbers, and with them the two bits each base takes in a key.
const char kBases[4] = {'A', 'C', 'G', 'T'};
} // namespace

struct MultiTermSearch::Pattern {
    QString text;
    qint64 m = 0;
    qint64 k = 0;      // matches a hit needs
    // Counted from at least one needed match, even when k is 0 or less.
    qint64 misses = 0; // mismatches a hit may have
    // One class per character of text, 0 to 3 throughout for a seeded term.
    std::vector<std::uint8_t> cls;
    bool searched = false;
};

struct MultiTermSearch::Index {
    struct Entry {
        std::uint32_t pattern;
        std::uint32_t offset; // of the seed in the pattern
    };
    int q = 0;
    // The entries of a key lie from start[key] up to, not including, start[key + 1].
    std::vector<std::uint32_t> start; // per key, into entries; one more at the end
    // Asked before start: for q = 10 the bits take 128 KiB, while start takes 4 MiB.
    std::vector<std::uint64_t> holds; // a bit per key: it has entries (small enough to stay in the cache)
    bool has(std::uint32_t key) const { return (holds[key >> 6] >> (key & 63)) & 1; }
    std::vector<Entry> entries;
};

MultiTermSearch::MultiTermSearch(const TermSearchSettings& settings, std::vector<QString> terms)
    : m_search(settings), m_terms(std::move(terms)) {
    const TermMatchRules rules = settings.rules();
    for (int r = 0; r < 256; ++r) {
        // A residue gets a class only if it matches exactly one of the four bases; none or several
        // make it unknown.
        int bits = 0, which = 0;
        for (int x = 0; x < 4; ++x)
            if (rules.matches(char16_t(kBases[x]), char(r))) {
                ++bits;
                which = x;
            }
        m_residueClass[r] = bits == 1 ? std::uint8_t(which) : kUnknown;
    }
    // A term character serves a seed when it matches exactly the residues of one class.
    auto termClass = [&](QChar t) -> std::uint8_t {
        // This strict test makes equal classes mean the same as a match under the rules, on which
        // the quick count in verify depends.
        int found = -1;
        for (int x = 0; x < 4 && found < 0; ++x) {
            bool same = true;
            for (int r = 0; r < 256 && same; ++r)
                if (m_residueClass[r] != kUnknown)
                    same = rules.matches(char16_t(t.unicode()), char(r)) == (m_residueClass[r] == x);
            if (same) found = x;
        }
        return found < 0 ? kUnknown : std::uint8_t(found);
    };
    std::uint8_t latin[256];
    for (int c = 0; c < 256; ++c)
        latin[c] = termClass(QChar(c));

    const TermSearchSettings& st = m_search.settings();
    std::vector<std::vector<Index::Entry>> seeds(kMaxSeed + 1);
    // Sized once before the loop, so the pointers p stay valid. Term i has its own text at 2 * i
    // and its complement at 2 * i + 1.
    m_patterns.resize(m_terms.size() * 2);
    m_seeded.assign(m_terms.size(), false);
    for (size_t i = 0; i < m_terms.size(); ++i) {
        const QString& T = m_terms[i];
        const qint64 m = T.size();
        const qint64 k = TermSearch::minimumForPercent(st.findPercent1, m);
        Pattern* p[2] = {&m_patterns[2 * i], &m_patterns[2 * i + 1]};
        p[0]->text = T;
        p[1]->text = st.gFindComp ? m_search.complementTerm(T) : QString();
        // Covers both strands: one unsuitable character in either sends the whole term to the
        // search one by one, so a term is never half seeded.
        bool ok = m > 0 && k <= m;
        for (int s = 0; s < 2; ++s) {
            p[s]->m = m;
            p[s]->k = k;
            p[s]->misses = m - std::max<qint64>(k, 1);
            p[s]->searched = s == 0 || st.gFindComp;
            if (!p[s]->searched) continue;
            for (QChar c : p[s]->text) {
                const std::uint8_t x = c.unicode() < 256 ? latin[c.unicode()] : kUnknown;
                ok = ok && x != kUnknown;
                p[s]->cls.push_back(x);
            }
        }
        // With m = 20 and k = 18 a hit has at most 2 mismatches, so among 3 pieces one is free of
        // them. The pieces start at 0, 6 and 13, and their shortest length, 20 / 3 = 6, is the
        // seed length q.
        const qint64 pieces = ok ? p[0]->misses + 1 : 1;
        const qint64 pieceLength = m / pieces;
        if (!ok || pieceLength < kMinSeed) continue;
        m_seeded[i] = true;
        const int q = int(std::min<qint64>(pieceLength, kMaxSeed));
        for (int s = 0; s < 2; ++s) {
            if (!p[s]->searched) continue;
            m_sumSeededLength += m;
            ++m_seededPatterns;
            for (qint64 j = 0; j < pieces; ++j)
                seeds[size_t(q)].push_back({std::uint32_t(2 * i + size_t(s)), std::uint32_t(j * m / pieces)});
        }
    }
    for (int q = int(kMinSeed); q <= kMaxSeed; ++q) {
        if (seeds[size_t(q)].empty()) continue;
        Index index;
        index.q = q;
        index.start.assign((size_t(1) << (2 * q)) + 1, 0);
        // Two bits per base, the first one highest: A, C, G, T give 0, 1, 2, 3 and the key 27.
        // scanRow must pack its keys the same way.
        auto keyOf = [&](const Index::Entry& e) {
            std::uint32_t key = 0;
            for (int j = 0; j < q; ++j)
                key = (key << 2) | m_patterns[e.pattern].cls[e.offset + size_t(j)];
            return key;
        };
        index.holds.assign(std::max<size_t>(1, (size_t(1) << (2 * q)) / 64), 0);
        for (const Index::Entry& e : seeds[size_t(q)]) {
            const std::uint32_t key = keyOf(e);
            // A counting sort: sizes are counted one place further on, so that the sums below turn
            // them into starts. Keys 5, 5 and 9 give start[5] = 0, start[6] = 2, start[9] = 2 and
            // start[10] = 3.
            ++index.start[key + 1];
            index.holds[key >> 6] |= std::uint64_t(1) << (key & 63);
        }
        for (size_t j = 1; j < index.start.size(); ++j)
            index.start[j] += index.start[j - 1];
        index.entries.resize(seeds[size_t(q)].size());
        // A copy that moves on as entries are placed, since start itself must keep the first
        // places.
        std::vector<std::uint32_t> fill(index.start.begin(), index.start.end() - 1);
        for (const Index::Entry& e : seeds[size_t(q)])
            index.entries[fill[keyOf(e)]++] = e;
        m_indexes.push_back(std::move(index));
    }
}

// Defined here because destroying the vectors needs Pattern and Index complete, and the header
// only declares them.
MultiTermSearch::~MultiTermSearch() = default;

bool MultiTermSearch::seeded(size_t term) const {
    return term < m_seeded.size() && m_seeded[term];
}

// scanRow reads a row straight from first to last element and would miss hits across the joined
// ends, so such rows must not reach it.
bool MultiTermSearch::circularRow(const TermSearchRow& row) const {
    const TermSearchSettings& st = m_search.settings();
    return st.gBioProperty == 3 && row.residues.size() >= 2 && row.gFrontSpace == st.gFrontLenMin &&
           row.gFrontSpace + row.residues.size() == st.gSeqLenMax;
}

// The elements of a row as the term search compares them (SearchElements), kept as seed classes and, when
// gaps are skipped, their positions in the residues; the residues the seeds do not know, in order.
struct MultiTermSearch::RowElements {
    std::vector<std::uint8_t> cls;
    std::vector<std::uint32_t> at; // empty: element i is residue i
    std::vector<std::uint32_t> unknown;

    qint64 size() const { return qint64(cls.size()); }
    qint64 position(qint64 i) const { return at.empty() ? i : qint64(at[size_t(i)]); }
    // Whether elements [e, e + m) hold a residue the seeds do not know.
    bool unknownIn(qint64 e, qint64 m) const {
        if (unknown.empty()) return false;
        // Finds the first unknown at or after e, which needs the list in ascending order.
        const auto it = std::lower_bound(unknown.begin(), unknown.end(), std::uint32_t(e));
        return it != unknown.end() && qint64(*it) < e + m;
    }
};

void MultiTermSearch::elementsOf(const QByteArray& S, RowElements& r) const {
    const qint64 n = S.size();
    const uchar* s = reinterpret_cast<const uchar*>(S.constData());
    // An empty row never counts as having gaps, so the branch below can rely on a last residue at
    // n - 1.
    const bool skip = m_search.settings().gbFindHiFn && std::memchr(s, '-', size_t(n));
    r.at.clear();
    r.unknown.clear();
    r.cls.resize(size_t(n));
    std::uint8_t* c = r.cls.data();
    qint64 k = 0;
    if (!skip) {
        for (qint64 i = 0; i < n; ++i)
            c[i] = m_residueClass[s[i]];
        k = n;
    } else { // the residues without their gaps, the last one always (as SearchElements::from)
        r.at.resize(size_t(n));
        std::uint32_t* at = r.at.data();
        for (qint64 i = 0; i < n - 1; ++i) {
            c[k] = m_residueClass[s[i]];
            at[k] = std::uint32_t(i);
            // A gap is stored but k stays, so the next residue overwrites it. "A-C-" keeps the
            // positions 0, 2 and 3, the last gap included.
            k += s[i] != '-';
        }
        c[k] = m_residueClass[s[n - 1]];
        at[k] = std::uint32_t(n - 1);
        ++k;
        r.at.resize(size_t(k));
    }
    // Shrinking a vector does not move its data, so c can still be read below.
    r.cls.resize(size_t(k));
    for (qint64 i = 0; i < k; ++i)
        if (c[i] == kUnknown) r.unknown.push_back(std::uint32_t(i));
}

void MultiTermSearch::verify(const QByteArray& S, const RowElements& elements, std::uint32_t pattern, qint64 e,
                             std::vector<RowHit>& out) const {
    const Pattern& p = m_patterns[pattern];
    // An unknown residue would count as a mismatch here although the rules may let it match, so
    // windows holding one go straight to the full comparison.
    if (!elements.unknownIn(e, p.m)) { // every residue known: a quick count first
        qint64 misses = 0;
        const std::uint8_t* a = elements.cls.data() + e;
        const std::uint8_t* b = p.cls.data();
        for (qint64 j = 0; j < p.m; ++j)
            if (a[j] != b[j] && ++misses > p.misses) return;
    }
    // The quick count only rejects; the full comparison decides and yields the hit. It wants a
    // position in the residues, counted from 1, not an element index.
    if (const std::optional<TermHit> h = m_search.compareAt(S, p.text, elements.position(e) + 1, p.k))
        out.push_back({pattern, *h});
}

bool MultiTermSearch::scanRow(const TermSearchRow& row, const std::atomic<bool>* running, RowElements& elements,
                              std::vector<RowHit>& out) const {
    const QByteArray& S = row.residues;
    if (quint64(S.size()) >= quint64(UINT32_MAX)) return false; // positions are 32-bit
    elementsOf(S, elements);
    // False is returned only before anything is added to out, so the caller can start over term by
    // term.
    const qint64 E = elements.size();
    // A row of many codes is cheaper term by term.
    if (qint64(elements.unknown.size()) * m_sumSeededLength > E * m_seededPatterns * 4) return false;
    const std::uint8_t* cls = elements.cls.data();
    for (const Index& index : m_indexes) {
        const std::uint32_t mask = (std::uint32_t(1) << (2 * index.q)) - 1;
        std::uint32_t key = 0;
        qint64 run = 0;
        for (qint64 x = 0; x < E; ++x) {
            // A stop also returns true, with hits partly found and unsorted, which keeps the
            // caller from starting the slower search.
            if ((x % kPollEvery) == 0 && running && !running->load(std::memory_order_relaxed)) return true;
            const std::uint8_t c = cls[x];
            if (c == kUnknown) {
                // The key keeps its old bits, but no lookup follows until q known residues have
                // pushed them out.
                run = 0;
                continue;
            }
            key = ((key << 2) | c) & mask;
            if (++run < index.q) continue;
            if (!index.has(key)) continue;
            const std::uint32_t from = index.start[key], to = index.start[key + 1];
            const qint64 seedStart = x - index.q + 1;
            for (std::uint32_t j = from; j < to; ++j) {
                const Index::Entry& en = index.entries[j];
                // A seed names the window it would belong to: found at 20 with offset 6, the
                // window starts at 14. Near the ends of the row it may stick out and is dropped.
                // Several seeds can name the same window.
                const qint64 e = seedStart - qint64(en.offset);
                if (e >= 0 && e + m_patterns[en.pattern].m <= E) verify(S, elements, en.pattern, e, out);
            }
        }
    }
    // A residue the seeds do not know: every start whose window holds it is compared, once.
    qint64 previous = -1;
    for (const std::uint32_t u : elements.unknown) {
        const qint64 x = u;
        if (running && !running->load(std::memory_order_relaxed)) return true;
        for (std::uint32_t pattern = 0; pattern < m_patterns.size(); ++pattern) {
            const Pattern& p = m_patterns[pattern];
            if (!p.searched || !m_seeded[pattern / 2]) continue;
            // Starting after the previous unknown avoids repeats, as an earlier window reaching x
            // also held that one. For m = 5 and unknowns at 10 and 12, the starts are 6 to 10,
            // then 11 and 12.
            for (qint64 e = std::max(previous + 1, x - p.m + 1); e <= std::min(x, E - p.m); ++e)
                if (const std::optional<TermHit> h = m_search.compareAt(S, p.text, elements.position(e) + 1, p.k))
                    out.push_back({pattern, *h});
        }
        previous = x;
    }
    // Brings repeats of one window side by side for unique, and puts each pattern's hits in order
    // of their start.
    std::sort(out.begin(), out.end(), [](const RowHit& a, const RowHit& b) {
        return a.pattern != b.pattern ? a.pattern < b.pattern : a.hit.first < b.hit.first;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const RowHit& a, const RowHit& b) {
                              return a.pattern == b.pattern && a.hit.first == b.hit.first;
                          }),
              out.end());
    return true;
}

std::vector<FindResult> MultiTermSearch::run(const std::vector<TermSearchRow>& rows,
                                             const SearchControl& control) const {
    const std::atomic<bool>* running = control.gbContinue;
    std::vector<size_t> alone; // terms searched one by one over all rows
    for (size_t i = 0; i < m_terms.size(); ++i)
        if (!m_seeded[i]) alone.push_back(i);
    const bool anySeeded = alone.size() < m_terms.size();

    using Tagged = std::vector<std::pair<std::uint32_t, FindDicPtr>>;
    // Without seeded terms there are no row tasks at all.
    std::vector<Tagged> perRow(anySeeded ? rows.size() : 0);
    std::vector<std::optional<FindResult>> perTerm(alone.size());
    const size_t tasks = alone.size() + perRow.size();

    // Searches inside a task use one thread, as the tasks already share out the work, and report
    // no progress of their own.
    SearchControl one;
    one.gbContinue = running;
    one.threads = 1;
    auto termByTerm = [&](const TermSearchRow& row, Tagged& to) {
        const std::vector<TermSearchRow> single{row};
        for (size_t i = 0; i < m_terms.size(); ++i) {
            // The other terms have tasks over all rows, this one included, and would be found
            // twice.
            if (!m_seeded[i]) continue;
            const std::optional<FindResult> r = m_search.FindTerm(single, m_terms[i], QString(), one);
            if (!r) continue;
            for (const FindDicPtr& h : r->F)
                to.emplace_back(std::uint32_t(2 * i), h);
            for (const FindDicPtr& h : r->R)
                to.emplace_back(std::uint32_t(2 * i + 1), h);
        }
    };
    // Task numbers cover the single terms first, then the rows: with 3 such terms, task 3 is row
    // 0.
    auto doTask = [&](size_t t, RowElements& scratch) {
        if (t < alone.size()) {
            perTerm[t] = m_search.FindTerm(rows, m_terms[alone[t]], QString(), one);
            return;
        }
        const TermSearchRow& row = rows[t - alone.size()];
        Tagged& to = perRow[t - alone.size()];
        std::vector<RowHit> hits;
        // A row of a circular document, or of many codes, is searched term by term.
        if (circularRow(row) || !scanRow(row, running, scratch, hits)) {
            termByTerm(row, to);
            return;
        }
        to.reserve(hits.size());
        for (const RowHit& h : hits)
            to.emplace_back(h.pattern,
                            m_search.makeFindDic(row.sequence, row.gFrontSpace, h.hit, m_patterns[h.pattern].m));
    };

    std::atomic<size_t> next{0}, done{0};
    auto work = [&](bool reporter) {
        RowElements scratch; // kept from row to row: no allocation per row
        for (;;) {
            if (running && !running->load(std::memory_order_relaxed)) return;
            // Each number is handed out once, whichever worker asks; a number past the end tells
            // the worker to finish.
            const size_t t = next.fetch_add(1);
            if (t >= tasks) return;
            doTask(t, scratch);
            const size_t finished = done.fetch_add(1) + 1;
            // Only a worker marked as reporter calls back, though done counts the tasks of all
            // workers.
            if (reporter && control.progress) control.progress(double(finished) / double(tasks));
        }
    };
    // What follows reads the slots without a lock, so the workers must have ended when this
    // returns.
    runOnThreads(control.threads, tasks, work);
    // The reporter may finish before the others, so the final state is told once more; after a
    // stop it can be below 1.
    if (control.progress && tasks > 0) control.progress(double(done.load()) / double(tasks));

    std::vector<FindResult> result(m_terms.size());
    // A term whose search gave no result keeps an empty entry, so result always lines up with the
    // terms.
    for (size_t j = 0; j < alone.size(); ++j)
        if (perTerm[j]) result[alone[j]] = std::move(*perTerm[j]);
    // Rows are merged by index, not in the order they were finished, so the hits do not depend on
    // the number of threads.
    for (Tagged& row : perRow)
        for (auto& [pattern, hit] : row) {
            FindResult& r = result[pattern / 2];
            (pattern % 2 == 0 ? r.F : r.R).push_back(std::move(hit));
        }
    return result;
}
