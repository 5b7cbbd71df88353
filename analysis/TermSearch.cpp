/*
 * Searches rows of residues for one or two terms and, if wanted, their reverse complements, and
 * turns the places found into FindDic records. FindTerm prepares terms, minimums and matchers once
 * in a Plan that the workers only read, and each worker takes the next row index. searchRow
 * extends a circular row past its origin, collects hits through hitsOf and merges the two terms on
 * each strand. Hits stay in 0-based residue positions until makeFindDic converts them to 1-based
 * columns.
 */
#include "analysis/TermSearch.h"

#include "analysis/NucleotideCode.h"
#include "analysis/ParallelFor.h"
#include "platform/Numeric.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <thread>

TermSearchSettings TermSearchSettings::fromFactorDic(const FactorDic& dic, double findPercent1, qint64 findNum2) {
    TermSearchSettings s;
    s.gFindMatrix = dic.gFindMatrix;
    s.gbFindWithX = dic.gFindWithX;
    s.gbFindHiFn = dic.gFindHiFn;
    s.gbFindWithCode = dic.gFindWithCode;
    s.gFindComp = dic.gFindComp;
    s.bUpperLower = dic.bUpperLower;
    s.findWithCodeOnlyTerm = dic.findWithCodeOnlyTerm.value_or(false);
    s.gBioProperty = dic.gBioProperty;
    s.findPercent1 = findPercent1;
    s.findNum2 = findNum2;
    layoutExtent(dic.gSequenceArray, &s.gFrontLenMin, &s.gSeqLenMax);
    return s;
}

TermMatchRules TermSearchSettings::rules() const {
    TermMatchRules r;
    r.gbFindWithX = gbFindWithX;
    r.gbFindWithCode = gbFindWithCode;
    r.bUpperLower = bUpperLower;
    r.findWithCodeOnlyTerm = findWithCodeOnlyTerm;
    r.gBioProperty = gBioProperty;
    return r;
}

void layoutExtent(const SequenceArray& rows, qint64* gFrontLenMin, qint64* gSeqLenMax) {
    *gFrontLenMin = 2147483647;
    *gSeqLenMax = 1;
    for (const SequencePtr& s : rows) {
        *gSeqLenMax = std::max<qint64>(*gSeqLenMax, qint64(s->gFrontSpace()) + s->gSequence().size());
        *gFrontLenMin = std::min<qint64>(*gFrontLenMin, s->gFrontSpace());
    }
}

std::vector<TermSearchRow> snapshotRows(const SequenceArray& rows) {
    std::vector<TermSearchRow> out;
    out.reserve(rows.size());
    for (const SequencePtr& s : rows)
        out.push_back({s, s->gSequence(), s->gFrontSpace()});
    return out;
}

// ---- one start ----

std::optional<TermHit> TermSearch::compareAt(const QByteArray& S, const QString& T, qint64 p, qint64 k) const {
    const qint64 m = T.size(), n = S.size();
    if (m == 0 || p < 1 || m + p > n + 1) return std::nullopt;
    const char* s = S.constData();
    const QChar* t = T.constData();
    const TermMatchRules rules = m_settings.rules();
    // j counts the term characters compared and g the gaps passed, so the residue for j is p - 1 +
    // j + g. For AC-GT, term CGT and p = 2, g becomes 1 before G, and the hit covers residues 1 to
    // 4 with 3 matches.
    qint64 j = 0, g = 0, matches = 0, misses = 0;
    while (j < m) {
        qint64 at = p - 1 + j + g;
        if (m_settings.gbFindHiFn && s[at] == '-' && at != n - 1) {
            if (j == 0) return std::nullopt; // a hit never begins on a gap
            // The last residue is compared even when it is a gap, as in SearchElements; stopping
            // there also keeps the index inside the array.
            while (s[at] == '-' && at != n - 1) {
                ++g;
                ++at;
            }
        }
        // Passing this test keeps p - 1 + g + m - 1 at most n - 1, so the following characters
        // stay inside the array until g grows again.
        if (g + p > n + 1 - m) return std::nullopt; // the rest of the term would run past the residues
        if (rules.matches(char16_t(t[j].unicode()), s[at])) {
            ++matches;
        } else if (m_settings.gbFindWithCode && ++misses > m - k) {
            break; // the minimum can no longer be reached
        }
        ++j;
    }
    // A minimum of 0 or less still needs one match, as in TermMatcher, so both ways of searching
    // agree.
    if (matches < std::max<qint64>(k, 1)) return std::nullopt;
    return TermHit{p - 1, p - 1 + g + m - 1, matches};
}

FindDicPtr TermSearch::makeFindDic(const SequencePtr& row, qint64 frontSpace, const TermHit& hit,
                                   qint64 termLength) const {
    auto d = std::make_shared<FindDic>();
    d->Sequence = row;
    // With 3 columns of front space, a hit over residues 0 to 3 gets 4 and 7. A hit across the
    // origin ends past the row's last column, since hit.last then counts into the appended head.
    d->charNo = frontSpace + hit.first + 1;
    d->charNo2 = frontSpace + hit.last + 1;
    d->Identity = identityText(hit.matches, termLength);
    return d;
}

FindDicPtr TermSearch::theCheckCore(const TermSearchRow& s, const QString& T, qint64 p, qint64 k) const {
    const std::optional<TermHit> hit = compareAt(s.residues, T, p, k);
    return hit ? makeFindDic(s.sequence, s.gFrontSpace, *hit, T.size()) : nullptr;
}

FindDicPtr TermSearch::theCheckCore(const SequencePtr& s, const QString& T, qint64 p, qint64 k) const {
    return theCheckCore(TermSearchRow{s, s->gSequence(), s->gFrontSpace()}, T, p, k);
}

// ---- helpers ----

qint64 TermSearch::minimumForPercent(double percent, qint64 length) {
    // Adding 0.999 rounds up without lifting whole results: 75 percent of 10 is 7.5 and gives 8,
    // while 80 percent gives 8.999 and stays 8. At 0 percent the result is 0, which the comparison
    // raises to one match.
    return saturatingInt64(percent * double(length) / 100.0 + 0.999);
}

QString TermSearch::identityText(qint64 matches, qint64 length) {
    const double fraction = length > 0 ? double(matches) / double(length) : 0.0;
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, fraction, std::chars_format::fixed, 2);
    const QString f = QString::fromLatin1(buf, int(r.ptr - buf));
    return f + QStringLiteral(" (") + QString::number(matches) + QLatin1Char('/') + QString::number(length) +
           QLatin1Char(')');
}

QString TermSearch::complementTerm(const QString& term) const {
    QString c = NucleotideCode::setComplement(term);
    if (m_settings.gbFindWithX) {
        const qsizetype n = term.size();
        const QChar* in = term.constData();
        QChar* out = c.data();
        // Position i of the complement comes from n - 1 - i of the term, so XAG gives CTX. The
        // loop relies on setComplement keeping the length.
        for (qsizetype i = 0; i < n; ++i)
            if (in[n - 1 - i] == QLatin1Char('X')) out[i] = QLatin1Char('X');
    }
    return c;
}

bool TermSearch::plasmidCheck(qint64 n, qint64 L) const {
    return m_settings.gBioProperty == 3 && n >= 2 && L > 1 && L <= n;
}

qint64 TermSearch::addStringForPlasmidFind(TermSearchRow& copy, qint64 L) const {
    const qint64 n = copy.residues.size();
    if (!plasmidCheck(n, L)) return 0;
    // Only a row that fills the layout from its first to its last column is joined at the origin;
    // others are searched as they are.
    if (copy.gFrontSpace != m_settings.gFrontLenMin || copy.gFrontSpace + n != m_settings.gSeqLenMax) return 0;
    const char* s = copy.residues.constData();
    auto gapsAmong = [s, n](qint64 from, qint64 to) { // residues from..to, 1-based
        qint64 gaps = 0;
        for (qint64 i = from; i <= std::min(to, n); ++i)
            gaps += s[i - 1] == '-';
        return gaps;
    };
    // A term starting on the last residue needs L - 1 more characters, and gaps found among them
    // widen the head. With L = 4 and a head AC-G, a goes from 3 to 4, where no new gap follows and
    // the loop ends.
    qint64 a = L - 1;
    if (a >= 2) {
        qint64 q = 1;
        while (a > q) {
            const qint64 next = a + gapsAmong(q + 1, a);
            q = a;
            a = next;
        }
    }
    a = std::min(a, n);
    copy.residues.append(copy.residues.left(qsizetype(a)));
    return a;
}

void TermSearch::_cleanArray(FindDicArray& array) {
    // Going backwards, an erase moves only records already checked. The earliest twin stays, so
    // term 1 wins over term 2 at the same place.
    for (qint64 i = qint64(array.size()) - 1; i >= 1; --i) {
        const FindDic& r = *array[size_t(i)];
        for (qint64 j = 0; j < i; ++j) {
            const FindDic& e = *array[size_t(j)];
            if (e.Sequence == r.Sequence && e.charNo == r.charNo && e.charNo2 == r.charNo2) {
                array.erase(array.begin() + i);
                break;
            }
        }
    }
}

// ---- the search ----

struct TermSearch::Plan {
    QString T1, T2, C1, C2;
    qint64 k1 = 0, k2 = 0;
    bool together = false; // mode 1: term 2 decides at the starts where term 1 matches
    bool searchT2 = false; // term 2 on its own
    bool comp = false;
    qint64 L = 0;
    std::vector<TermMatcher> matchers; // T1, C1, T2, C2
};

void TermSearch::hitsOf(const SearchElements& elements, const QByteArray& S, qint64 startLimit, const QString& term,
                        qint64 k, const TermMatcher& matcher, const std::atomic<bool>* running,
                        std::vector<TermHit>& out) const {
    if (term.isEmpty()) return;
    if (matcher.fits()) {
        // startLimit counts residues while the matcher counts elements; with gaps skipped the two
        // differ.
        matcher.scan(elements, elements.countBefore(startLimit), running, out);
        return;
    }
    // The slower way for terms too wide for the counters. Hits come in order of start here too,
    // which the merge in searchRow needs.
    for (qint64 p = 1; p <= startLimit; ++p) {
        if (running && !running->load(std::memory_order_relaxed)) return;
        if (const std::optional<TermHit> h = compareAt(S, term, p, k)) out.push_back(*h);
    }
}

TermSearch::RowHits TermSearch::searchRow(const TermSearchRow& row, const Plan& plan,
                                          const std::atomic<bool>* running) const {
    RowHits out;
    const qint64 n = row.residues.size();
    if (n == 0) return out;
    TermSearchRow copy = row;
    const qint64 appended = addStringForPlasmidFind(copy, plan.L);
    const QByteArray& S = copy.residues;
    // Starts in the appended head would find the hits of the row's own start again.
    const qint64 startLimit = appended > 0 ? n : S.size();
    const SearchElements elements = SearchElements::from(S, m_settings.gbFindHiFn);

    std::vector<TermHit> h[4]; // T1, C1, T2, C2
    const QString* terms[4] = {&plan.T1, &plan.C1, &plan.T2, &plan.C2};
    const qint64 ks[4] = {plan.k1, plan.k1, plan.k2, plan.k2};
    for (int i = 0; i < 4; ++i) {
        const bool strand = (i % 2 == 0) || plan.comp;
        const bool wanted = i < 2 || plan.together || plan.searchT2;
        // When both terms must match, term 2 is skipped on a strand without term 1 hits, since
        // nothing could pair.
        if (strand && wanted && !(plan.together && i >= 2 && h[i - 2].empty()))
            hitsOf(elements, S, startLimit, *terms[i], ks[i], plan.matchers[size_t(i)], running, h[i]);
    }

    auto add = [&](FindDicArray& to, const TermHit& hit, const QString& term) {
        to.push_back(makeFindDic(row.sequence, row.gFrontSpace, hit, term.size()));
    };
    for (int strand = 0; strand < 2; ++strand) {
        FindDicArray& to = strand == 0 ? out.F : out.R;
        const std::vector<TermHit>& a = h[strand];
        const std::vector<TermHit>& b = h[strand + 2];
        const QString& ta = *terms[strand];
        const QString& tb = *terms[strand + 2];
        size_t i = 0, j = 0;
        if (plan.together) { // term 2's hit where both match from the same start
            // Both lists ascend by start, so one pass finds the pairs: starts 2, 7 and 7, 9 give
            // one record, at 7.
            while (i < a.size() && j < b.size()) {
                if (a[i].first < b[j].first) {
                    ++i;
                } else if (b[j].first < a[i].first) {
                    ++j;
                } else {
                    add(to, b[j], tb);
                    ++i;
                    ++j;
                }
            }
        } else { // by start; term 1 before term 2 at the same start
            while (i < a.size() || j < b.size()) {
                if (j == b.size() || (i < a.size() && a[i].first <= b[j].first))
                    add(to, a[i++], ta);
                else
                    add(to, b[j++], tb);
            }
        }
    }
    if (appended > 0) {
        _cleanArray(out.F);
        _cleanArray(out.R);
    }
    return out;
}

std::optional<FindResult> TermSearch::FindTerm(const std::vector<TermSearchRow>& rows, const QString& T1,
                                               const QString& T2, const SearchControl& control) const {
    Plan plan;
    plan.T1 = T1;
    plan.T2 = T2;
    plan.together = m_settings.gFindMatrix == 1;
    plan.searchT2 = m_settings.gFindMatrix != 1 && m_settings.gFindMatrix != 3;
    plan.comp = m_settings.gFindComp;
    plan.k1 = minimumForPercent(m_settings.findPercent1, T1.size());
    plan.k2 = m_settings.findNum2;
    // The replacement of mode 3 is never searched, so it does not widen the origin.
    plan.L = std::max<qint64>(T1.size(), plan.searchT2 || plan.together ? T2.size() : 0);
    if (plan.comp) {
        plan.C1 = complementTerm(T1);
        plan.C2 = complementTerm(T2);
    }
    const TermMatchRules rules = m_settings.rules();
    // searchRow picks matchers by index, so all four are made in this order, even for terms that
    // are empty.
    plan.matchers.emplace_back(plan.T1, plan.k1, rules);
    plan.matchers.emplace_back(plan.C1, plan.k1, rules);
    plan.matchers.emplace_back(plan.T2, plan.k2, rules);
    plan.matchers.emplace_back(plan.C2, plan.k2, rules);

    const size_t n = rows.size();
    // Each worker writes only the slot of the row it took, so the slots need no lock and the
    // result keeps the order of rows.
    std::vector<RowHits> perRow(n);
    std::atomic<size_t> next{0}, done{0};
    const std::atomic<bool>* running = control.gbContinue;
    auto work = [&](bool reporter) {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= n) return;
            // Once the running flag is cleared, the remaining rows are still taken, but their
            // scans return before comparing anything.
            perRow[i] = searchRow(rows[i], plan, running);
            const size_t finished = done.fetch_add(1) + 1;
            if (reporter && control.progress) control.progress(double(finished) / double(n));
        }
    };
    runOnThreads(control.threads, n, work);
    // Other workers may finish after the reporter's last row, so the final count is given here.
    // With no rows the fraction would be zero by zero.
    if (control.progress && n > 0) control.progress(double(done.load()) / double(n));

    FindResult result;
    for (RowHits& r : perRow) {
        result.F.insert(result.F.end(), r.F.begin(), r.F.end());
        result.R.insert(result.R.end(), r.R.begin(), r.R.end());
    }
    // A stop before the first hit looks the same to the caller as a search without matches.
    if (result.F.empty() && result.R.empty()) return std::nullopt;
    return result;
}
