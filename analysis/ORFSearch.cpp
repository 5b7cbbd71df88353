#include "analysis/ORFSearch.h"

#include "analysis/NucleotideCode.h"

#include <algorithm>
#include <array>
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
    layoutExtent(dic.gSequenceArray, &s.gFrontLenMin, &s.gSeqLenMax);
    s.starts = table.getStartArray();
    s.stops = table.getStopArray();
    return s;
}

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

qint64 ORFRow::pos(qint64 n) const {
    if (!ignoreHiFn) return n;
    if (n > e) return pos(e) + pos(n - L) - f; // one lap on: positions continue after the row's last
    return n - qint64(std::upper_bound(gaps.begin(), gaps.end(), n) - gaps.begin());
}

qint64 ORFRow::columnOf(qint64 p) const {
    if (!ignoreHiFn) return p;
    const qint64 last = pos(e);
    if (p > last) return columnOf(p - last + f) + L;
    qint64 n = p;
    for (;;) { // the smallest column whose position is p
        const qint64 next = p + qint64(std::upper_bound(gaps.begin(), gaps.end(), n) - gaps.begin());
        if (next == n) return n;
        n = next;
    }
}

static qint64 mod3(qint64 v) {
    return ((v % 3) + 3) % 3;
}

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
            Signature sig;
            for (int set = 0; set < 4; ++set)
                for (int place = 0; place < 3; ++place)
                    for (const QString& codon : sets[size_t(set)])
                        sig[size_t(set * 3 + place)].push_back(codon.size() == 3 &&
                                                               rules.matches(codon[place].unicode(), char(b)));
            auto [it, added] = classes.emplace(sig, int(classes.size()));
            if (added) signatures.push_back(sig);
            m_class[size_t(b)] = quint8(it->second);
        }
        m_k = int(signatures.size());
        m_flags.assign(size_t(m_k * m_k * m_k), 0);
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
                    m_flags[size_t((a * m_k + b) * m_k + c)] = flags;
                }
    }
    quint8 classOf(char c) const { return m_class[uchar(c)]; }
    quint8 flags(int a, int b, int c) const { return m_flags[size_t((a * m_k + b) * m_k + c)]; }

private:
    std::array<quint8, 256> m_class{};
    int m_k = 1;
    std::vector<quint8> m_flags;
};

ORFRow rowFrame(const SequencePtr& row, const ORFSettings& settings) {
    ORFRow r;
    r.sequence = row;
    r.f = row->gFrontSpace();
    r.L = row->gSequence().size();
    r.e = r.f + r.L;
    r.ignoreHiFn = settings.gIgnoreHiFn;
    r.circular = settings.gBioProperty == 3 && r.f == settings.gFrontLenMin && r.e == settings.gSeqLenMax;
    if (r.ignoreHiFn) {
        const char* s = row->gSequence().constData();
        for (qint64 i = 0; i < r.L; ++i)
            if (s[i] == '-') r.gaps.push_back(r.f + i + 1);
    }
    return r;
}

ORFRow findRowWith(const SequencePtr& row, const ORFSettings& settings, const CodonClassifier& codons) {
    ORFRow r = rowFrame(row, settings);
    const TermSearch search(settings.termSearchSettings());
    TermSearchRow copy{row, row->gSequence(), row->gFrontSpace()};
    search.addStringForPlasmidFind(copy, 3);
    const qint64 n = copy.residues.size();
    if (n < 3) return r;
    const SearchElements el = SearchElements::from(copy.residues, settings.gIgnoreHiFn);
    const char* b = el.bytes.constData();
    const qint64 count = el.size();
    // Starts from 1 to n - 2 (1-based), as the term search tries them.
    const qint64 limit = el.countBefore(n - 2);
    int c0 = count > 0 ? codons.classOf(b[0]) : 0, c1 = count > 1 ? codons.classOf(b[1]) : 0;
    for (qint64 i = 0; i + 2 < count && i < limit; ++i) {
        const int c2 = codons.classOf(b[i + 2]);
        if (const quint8 flags = codons.flags(c0, c1, c2)) {
            const qint64 first = r.f + el.position(i) + 1, last = r.f + el.position(i + 2) + 1;
            if (flags & 1) r.starts.push_back({first, last});
            if (flags & 2) r.stops.push_back({first, last});
            if (settings.bRevDisp) {
                if (flags & 4) r.startsR.push_back({last, first});
                if (flags & 8) r.stopsR.push_back({last, first});
            }
        }
        c0 = c1;
        c1 = c2;
    }
    std::reverse(r.startsR.begin(), r.startsR.end());
    std::reverse(r.stopsR.begin(), r.stopsR.end());
    return r;
}

} // namespace

namespace ORFSearch {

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
    auto work = [&](bool reports) {
        for (size_t i; (i = next.fetch_add(1)) < rows.size();) {
            if (gbContinue && !gbContinue->load(std::memory_order_relaxed)) return;
            rows[i] = findRowWith(shownRows[i], settings, codons);
            const size_t d = done.fetch_add(1) + 1;
            if (reports && progress) {
                const int percent = int(d * 100 / rows.size());
                if (percent > mark.load()) {
                    mark.store(percent);
                    progress(double(d) / double(rows.size()));
                }
            }
        }
    };
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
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
                hits.push_back(reverse ? CodonHit{h->charNo2, h->charNo} : CodonHit{h->charNo, h->charNo2});
    }
    return hits;
}

// ---- ORFs ----

ORFEnd endOf(const ORFRow& r, const CodonHit& S, bool reverse) {
    const qint64 s = r.pos(S.charNo);
    const qint64 last = r.pos(r.e);
    if (!reverse) {
        const std::vector<CodonHit>& stops = r.stops;
        auto it = std::upper_bound(stops.begin(), stops.end(), S.charNo,
                                   [](qint64 c, const CodonHit& h) { return c < h.charNo; });
        for (; it != stops.end(); ++it) {
            const qint64 t = r.pos(it->charNo2);
            if (r.pos(it->charNo) >= s + 3 && mod3(t - s + 1) == 0) return {it->charNo2, t - s + 1};
        }
        const qint64 L1 = last - s + 1;
        if (r.circular) {
            for (const CodonHit& T : stops) {
                const qint64 t = r.pos(T.charNo2);
                if (mod3(t - r.f + L1) == 0) return {T.charNo2 + r.L, t - r.f + L1};
            }
        }
        const qint64 len = L1 / 3 * 3;
        if (len < 3) return {};
        return {r.columnOf(s + len - 1), len};
    }
    const std::vector<CodonHit>& stops = r.stopsR;
    auto it = std::upper_bound(stops.begin(), stops.end(), S.charNo,
                               [](qint64 c, const CodonHit& h) { return c > h.charNo; });
    for (; it != stops.end(); ++it) {
        const qint64 t = r.pos(it->charNo2);
        if (r.pos(it->charNo) <= s - 3 && mod3(s - t + 1) == 0) return {it->charNo2, s - t + 1};
    }
    const qint64 L1 = s - r.f; // positions down to the row's first residue
    if (r.circular) {
        for (const CodonHit& T : stops) {
            const qint64 t = r.pos(T.charNo2);
            if (mod3(L1 + last - t + 1) == 0) return {T.charNo2 - r.e, L1 + last - t + 1};
        }
    }
    const qint64 len = L1 / 3 * 3;
    if (len < 3) return {};
    return {r.columnOf(s - len + 1), len};
}

std::optional<SelectionDic> orfOfStart(const ORFRow& row, const CodonHit& start, bool reverse) {
    const ORFEnd end = endOf(row, start, reverse);
    if (end.measure < 1) return std::nullopt;
    SelectionDic d;
    d.Sequence = row.sequence;
    d.charNo = start.charNo;
    d.charNo2 = end.charNo2;
    return d;
}

std::optional<SelectionDic> _selectLongestORF(const ORFRow& row) {
    qint64 best = 0;
    std::optional<SelectionDic> out;
    for (const bool reverse : {false, true}) {
        for (const CodonHit& S : reverse ? row.startsR : row.starts) {
            const ORFEnd end = endOf(row, S, reverse);
            if (end.measure > best) {
                best = end.measure;
                out = SelectionDic{row.sequence, S.charNo, end.charNo2, {}};
            }
        }
    }
    return out;
}

SelectionDicArray searchLongest(const std::vector<ORFRow>& rows) {
    SelectionDicArray out;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (std::optional<SelectionDic> d = _selectLongestORF(*it)) out.push_back(std::make_shared<SelectionDic>(*d));
    return out;
}

bool togglePicked(SelectionDicArray& gORFArray, const std::vector<ORFRow>& rows, const SelectionDic& orf) {
    const ORFRow* row = nullptr;
    for (const ORFRow& r : rows)
        if (r.sequence == orf.Sequence) row = &r;
    const bool reverse = orf.charNo > orf.charNo2;
    auto contains = [&](const SelectionDic& x) {
        if (x.Sequence != orf.Sequence || (x.charNo > x.charNo2) != reverse || !row) return false;
        const bool inside = reverse ? orf.charNo <= x.charNo && orf.charNo2 >= x.charNo2
                                    : orf.charNo >= x.charNo && orf.charNo2 <= x.charNo2;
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
    qint64 end = orf.charNo2;
    if (end > f + L) end -= L; // across the origin: the residue it ends on
    if (end < f + 1) end += f + L;
    qint64 start = orf.charNo;
    if (start > f + L) start -= L;
    return s.gSequenceName() + QStringLiteral(" : ") + QString::number(s.ResidueNumber(start, gb0UnCount)) +
           QStringLiteral(" ~ ") + QString::number(s.ResidueNumber(end, gb0UnCount));
}

void makeBOX(FactorDic& dic, BioFunctions::Document& document, SelectionDicArray& gORFArray) {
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
            box->charNo += f + L;
            box->charNo2 += L;
        }
        boxes.push_back(std::move(box));
    }
    document.changeWillOccur();
    dic.gBoxArray.insert(dic.gBoxArray.end(), boxes.begin(), boxes.end());
    gORFArray.clear();
    document.changeHadOccur();
}

} // namespace ORFSearch
