/*
 * Finds where a selected segment agrees best with the other shown rows and slides it there through
 * its row's gaps. searchButton handles a press: it refuses searches that cannot tell places apart,
 * then searches for one record, steps through known ties, or takes several records one by one.
 * _searchButton gets the reachable first columns from placesOf, has BestPositionScorer score them
 * without touching the document, and moves the segment to the leftmost best one. Ties stay in the
 * view's gSearchArray, which the next press reads, so it has to be cleared before each new search.
 */
#include "views/MyViewBestPosition.h"

#include "views/EditStep.h"
#include "views/MyView.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// A quarter of the range, so that adding or subtracting a shift or a column cannot overflow.
constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max() / 4;

bool onResidues(const SelectionDic& d) {
    if (!d.Sequence || d.isNameRecord()) return false;
    // Columns count from 1 and the row's characters fill f + 1 to f + L. With f = 2 and L = 5 a
    // segment must lie within 3..7; a reversed range fails too.
    const qint64 f = d.Sequence->gFrontSpace(), L = d.Sequence->gSequence().size();
    return f + 1 <= d.charNo && d.charNo <= d.charNo2 && d.charNo2 <= f + L;
}

// How far the segment slides right (left) through gaps; unbounded where only gaps lie between it
// and its row's end (start), as the row then grows (its front space shrinks).
qint64 reachRight(const SelectionDic& d) {
    const Sequence& s = *d.Sequence;
    // after is the index of the first character behind the segment: column m sits at index m - f -
    // 1, so column charNo2 + 1 sits at charNo2 - f.
    const qint64 f = s.gFrontSpace(), L = s.gSequence().size(), after = d.charNo2 - f;
    const char* p = s.gSequence().constData();
    qint64 g = 0;
    while (after + g < L && p[after + g] == '-')
        ++g;
    return after + g == L ? kUnbounded : g;
}

qint64 reachLeft(const SelectionDic& d) {
    const Sequence& s = *d.Sequence;
    // Both the index of the segment's first character and the number of characters before it, so a
    // segment at the very start of its row is unbounded at once.
    const qint64 first = d.charNo - s.gFrontSpace() - 1;
    const char* p = s.gSequence().constData();
    qint64 g = 0;
    while (g < first && p[first - 1 - g] == '-')
        ++g;
    return g == first ? kUnbounded : g;
}

bool isResidue(uchar c) {
    return c != 0 && c != '-';
}

} // namespace

// Takes the span lo..hi of the other rows, finds the rightmost place R, then the leftmost one
// measured back from R. With others on 1..10 and the row ---ABC--D, segment 4..6 can go right by
// 2, so R = 6; only gaps lie to its left, so first = 1 - 2 = -1 and the places are -1..6. Without
// other rows lo stays huge and there is no place.
BestPositionPlaces MyViewBestPosition::placesOf(const SequenceArray& shown, const SelectionDic& d) {
    BestPositionPlaces out;
    if (!d.Sequence) return out;
    qint64 lo = kUnbounded, hi = -kUnbounded;
    for (const SequencePtr& t : shown) {
        if (t == d.Sequence) continue;
        lo = std::min<qint64>(lo, t->gFrontSpace() + 1);
        hi = std::max<qint64>(hi, t->gFrontSpace() + t->gSequence().size());
    }
    const qint64 a = d.charNo, w = d.charNo2 - d.charNo;
    const bool slides = onResidues(d);
    // Rightmost: as far right as the gaps allow, and no further than one column past the others' end.
    const qint64 right = slides ? std::min(reachRight(d), std::max<qint64>(0, hi + 1 - a)) : 0;
    const qint64 R = a + right;
    if (R + w < lo) return out;
    const qint64 left = slides ? (reachLeft(d) == kUnbounded ? kUnbounded : reachLeft(d) + right) : 0;
    // The segment's last column must still reach lo, hence lo - w. Neither bound exceeds R after
    // the check above, so the result holds at least one place.
    out.first = std::max(R - left, lo - w);
    out.last = R;
    return out;
}

// Only references are kept, so the rules, the array and the row must outlive the scorer.
BestPositionScorer::BestPositionScorer(const IdentityRules& rules, const SequenceArray& shown, const Sequence& own)
    : m_rules(rules), m_shown(shown), m_own(own) {}

// Builds a table of which segment residue is identical in which column, then adds it up for all
// places together. The rule is thus evaluated once per residue and column, not again for each
// place. An unknown tag or mode gives zeros.
std::vector<qint64> BestPositionScorer::scores(const QByteArray& segment, BestPositionPlaces places, qint64 tag,
                                               const std::function<void(double)>& progress) const {
    const qint64 n = places.count();
    std::vector<qint64> out(size_t(n), 0);
    const qint64 w = segment.size();
    const qint64 mode = m_rules.gIdentityMode;
    if (n == 0 || w == 0 || (tag != 0 && tag != 1) || mode < 0 || mode > 2) return out;

    // The segment's distinct residues get indexes 0..D-1; gaps and empty cells index D, never identical.
    std::array<int, 256> index;
    index.fill(-1);
    std::vector<uchar> distinct;
    for (char c : segment) {
        const uchar u = uchar(c);
        if (isResidue(u) && index[u] < 0) {
            index[u] = int(distinct.size());
            distinct.push_back(u);
        }
    }
    const qint64 D = qint64(distinct.size());
    std::vector<int> seg(static_cast<size_t>(w));
    for (qint64 j = 0; j < w; ++j) {
        // For the segment A-CA the indexes are A = 0 and C = 1, D is 2, and seg becomes 0, 2, 1,
        // 0.
        const int i = index[uchar(segment.constData()[j])];
        seg[size_t(j)] = i < 0 ? int(D) : i;
    }

    // identical[i * columns + m - c0]: residue i of the segment counts as identical in column m.
    const qint64 c0 = places.first, columns = n + w - 1;
    // The extra row D is never written and stays 0, which makes a gap in the segment break a run
    // and add nothing.
    std::vector<uchar> identical(size_t((D + 1) * columns), 0);
    auto cell = [&identical, columns](qint64 i, qint64 m) -> uchar& { return identical[size_t(i * columns + m)]; };
    const Sequence* reference = m_shown.empty() ? nullptr : m_shown.front().get();
    if (mode == 0 && reference == &m_own) {
        // The reference row is identical to itself wherever it holds a residue.
        std::fill_n(identical.begin(), D * columns, uchar(1));
    } else if (mode == 0 && reference) {
        for (qint64 i = 0; i < D; ++i) {
            // One lookup table per residue saves calling the rule for each column. Entry 0 stays
            // 0, so an empty cell never matches.
            std::array<uchar, 256> equalTo{};
            for (int f = 1; f < 256; ++f)
                equalTo[size_t(f)] = m_rules.equal(char16_t(f), char16_t(distinct[size_t(i)]));
            for (qint64 m = 0; m < columns; ++m)
                cell(i, m) = equalTo[uchar(reference->residueAtColumn(c0 + m))];
        }
    } else if (mode == 1 || mode == 2) {
        // Characters that match the same segment residues share one count: a group per set of matches;
        // gaps count in none (the last slot).
        std::array<int, 256> group;
        std::vector<std::vector<bool>> sets;
        for (int u = 0; u < 256; ++u) {
            if (!isResidue(uchar(u))) continue;
            std::vector<bool> set(static_cast<size_t>(D));
            for (qint64 i = 0; i < D; ++i)
                set[size_t(i)] = m_rules.equal(char16_t(distinct[size_t(i)]), char16_t(u));
            const auto at = std::find(sets.begin(), sets.end(), set);
            // The index is taken before push_back, which may invalidate the iterator; for a new
            // set it equals the slot the push fills.
            group[size_t(u)] = int(at - sets.begin());
            if (at == sets.end()) sets.push_back(set);
        }
        const qint64 G = qint64(sets.size()), slots = G + 1;
        group[0] = group[uchar('-')] = int(G);
        // The other rows, counted once per column.
        std::vector<qint32> counts(size_t(columns * slots), 0);
        bool ownShown = false;
        for (const SequencePtr& t : m_shown) {
            // The row's present residues must not count, as the segment is scored at places it
            // does not hold yet.
            if (t.get() == &m_own) {
                ownShown = true;
                continue;
            }
            const qint64 f = t->gFrontSpace();
            const uchar* p = reinterpret_cast<const uchar*>(t->gSequence().constData());
            // Clips the row to the table's columns; a row wholly outside gives lo > hi and the
            // loop does not run.
            const qint64 lo = std::max<qint64>(c0, f + 1),
                         hi = std::min<qint64>(c0 + columns - 1, f + t->gSequence().size());
            qint32* c = counts.data() + (lo - c0) * slots;
            const uchar* q = p + (lo - 1 - f);
            for (qint64 m = lo; m <= hi; ++m, c += slots)
                ++c[group[*q++]];
        }
        // The segment's own residue counts itself in its column.
        const qint32 self = ownShown ? 1 : 0;
        for (qint64 m = 0; m < columns; ++m) {
            const qint32* c = counts.data() + m * slots;
            qint64 total = self;
            for (qint64 g = 0; g < G; ++g)
                total += c[g];
            for (qint64 i = 0; i < D; ++i) {
                qint64 k = self;
                for (qint64 g = 0; g < G; ++g)
                    if (sets[size_t(g)][size_t(i)]) k += c[g];
                // Mode 1 compares a count, mode 2 a percentage of the residues in the column. If
                // the others hold A, A, G and a gap, and A does not match G, a shown segment's A
                // has k = 3 of total = 4, or 75%. With total 0 the division gives NaN, which
                // compares false.
                cell(i, m) = mode == 1 ? k >= m_rules.gAppointedNumber
                                       : double(k) * 100.0 / double(total) >= m_rules.gAppointedPercent;
            }
        }
    }

    // Every place at once, one segment column after the other, with progress about every hundredth.
    std::vector<qint32> score(size_t(n), 0), run(size_t(n), 0);
    const qint64 step = std::max<qint64>(1, w / 100);
    for (qint64 j = 0; j < w; ++j) {
        // Starting the table row at j makes v[p] the answer for place p, so the inner loops run
        // straight through memory.
        const uchar* __restrict v = identical.data() + seg[size_t(j)] * columns + j;
        qint32* __restrict sc = score.data();
        if (tag == 1) {
            for (qint64 p = 0; p < n; ++p)
                sc[p] += v[p];
        } else {
            qint32* __restrict r = run.data();
            for (qint64 p = 0; p < n; ++p) {
                // A branch-free reset: v = 1 gives a mask of all ones and keeps the longer run, v
                // = 0 clears it. The values 1, 1, 0, 1 give runs 1, 2, 0, 1 and a score of 2.
                r[p] = (r[p] + 1) & -qint32(v[p]);
                sc[p] = std::max(sc[p], r[p]);
            }
        }
        if (progress && (j + 1) % step == 0 && j + 1 < w) progress(double(j + 1) / double(w));
    }
    std::copy(score.begin(), score.end(), out.begin());
    return out;
}

// Appends to gSearchArray without clearing it, so the caller must empty it first.
qint64 MyViewBestPosition::_searchButton(qint64 tag, SelectionDic& dic, EditStep& step) {
    std::vector<qint64>& found = m_view.gSearchArray;
    const FactorDic& d = m_view.factorDic();
    const BestPositionPlaces places = placesOf(d.gSequenceArray, dic);
    qint64 best = -1;
    if (!places.empty()) {
        QByteArray segment;
        if (dic.charNo2 >= dic.charNo) {
            segment.resize(qsizetype(dic.charNo2 - dic.charNo + 1));
            for (qint64 m = dic.charNo; m <= dic.charNo2; ++m)
                segment.data()[m - dic.charNo] = dic.Sequence->residueAtColumn(m);
        }
        // A named local, because the scorer keeps a reference to it.
        const IdentityRules rules = m_view.identityRules();
        const BestPositionScorer scorer(rules, d.gSequenceArray, *dic.Sequence);
        const std::vector<qint64> scores = scorer.scores(segment, places, tag, setMyProgressBar);
        best = scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
        for (qint64 i = 0; i < qint64(scores.size()); ++i)
            if (scores[size_t(i)] == best) found.push_back(places.first + i);
    }
    if (setMyProgressBar) setMyProgressBar(0);
    if (!found.empty() && found.front() != dic.charNo)
        m_sliding.leftRightButtonSingleDic(found.front() - dic.charNo, dic, step);
    // The next segment's places count from clean front spaces.
    m_view.FrontSpaceCleaning();
    m_view.makeBOXs();
    return best;
}

BestPositionOutcome MyViewBestPosition::searchButton(qint64 tag) {
    BestPositionOutcome out;
    if (!m_view.hasDocument()) return out;
    FactorDic& d = m_view.factorDic();
    const SequenceArray& shown = d.gSequenceArray;
    // No column can hold more identical residues than there are rows: with 3 rows shown, a
    // required number of 4 is out of reach everywhere.
    if (m_view.gIdentityMode == 1 && qint64(shown.size()) < m_view.gAppointedNumber) {
        out.alert = QStringLiteral("searchParadox2");
        return out;
    }
    // A copy, so that the loop below stays valid when a move changes the selection; records
    // dropped meanwhile are skipped there.
    const SelectionDicArray records = d.gSelectedDicArray;
    if (records.size() == 1 && m_view.gIdentityMode == 0 && !shown.empty() &&
        records.front()->Sequence == shown.front()) {
        out.alert = QStringLiteral("searchParadox");
        return out;
    }
    std::vector<qint64>& found = m_view.gSearchArray;
    EditStep step(m_view);
    SelectionDicPtr last;
    m_view.gbKeepSearchArray = true; // the press's own move keeps its places
    if (records.size() == 1) {
        last = records.front();
        if (found.size() < 2) {
            found.clear(); // a single best place left by the last press is found again
            _searchButton(tag, *last, step);
            if (found.size() >= 2) out.manySearched = qint64(found.size());
        } else {
            const qint64 a = last->charNo;
            const auto at = std::find(found.begin(), found.end(), a);
            // Goes to the next best place and wraps around. With places 3, 8, 12, a segment at 8
            // goes to 12, one at 12 to 3, and one at none of them to 3.
            const qint64 target = at == found.end() || at + 1 == found.end() ? found.front() : *(at + 1);
            m_sliding.leftRightButton(target - a, true, step);
        }
    } else if (records.size() > 1) {
        // Each segment by rule 0 to its own leftmost best place; one in the reference row would
        // tie everywhere, so it stays.
        const qint64 rule = m_view.gIdentityMode;
        // _searchButton takes its rules from the view, so the mode is switched there and must be
        // put back after the loop.
        m_view.gIdentityMode = 0;
        for (const SelectionDicPtr& r : records) {
            if (std::find(d.gSelectedDicArray.begin(), d.gSelectedDicArray.end(), r) == d.gSelectedDicArray.end())
                continue;
            last = r;
            found.clear();
            if (!shown.empty() && r->Sequence == shown.front()) continue;
            _searchButton(tag, *r, step);
        }
        m_view.gIdentityMode = rule;
        found.clear(); // several segments never cycle
    }
    if (step.touched())
        step.finish();
    else
        m_view.makeBOXs();
    m_view.gbKeepSearchArray = false;
    if (last && last->Sequence) {
        m_view.gCursorPoint = m_view.getPointOf(last->Sequence.get(), last->charNo + 1);
        out.centre = m_view.gCursorPoint;
    }
    return out;
}
