/*
 * Builds rows from plain strings and searches them for two terms the slow way, for tests to
 * compare with. plainFindTerm leaves the match at a single start to the library's theCheckCore and
 * does the rest itself: which starts are tried, how the modes combine the terms and how a circular
 * row is extended. Hits of the terms as given go to F, hits of their complements to R.
 */
#pragma once

#include "analysis/TermSearch.h"

#include <optional>
#include <vector>

namespace alxtest {

// Rows of a document from residue strings and their front spaces.
inline SequenceArray makeRows(const std::vector<std::pair<QByteArray, qint64>>& rows) {
    SequenceArray out;
    for (const auto& [residues, front] : rows) {
        auto s = std::make_shared<Sequence>();
        s->gSequenceName() = QStringLiteral("row%1").arg(out.size());
        s->setgSequence(residues);
        s->setgFrontSpace(SeqInt(front));
        out.push_back(s);
    }
    return out;
}

// The search one start at a time, step by step as the term search is defined: every start of every
// row, the terms in their order, the head of a circular row appended as its gaps widen it.
inline std::optional<FindResult> plainFindTerm(const TermSearch& ts, const std::vector<TermSearchRow>& rows,
                                               const QString& T1, const QString& T2) {
    const TermSearchSettings& st = ts.settings();
    const qint64 mode = st.gFindMatrix;
    // Mode 3 does not search T2, so T2 must not widen the circular head either.
    const qint64 L = std::max<qint64>(T1.size(), mode == 3 ? 0 : T2.size());
    const QString C1 = st.gFindComp ? ts.complementTerm(T1) : QString();
    const QString C2 = st.gFindComp ? ts.complementTerm(T2) : QString();
    const qint64 k1 = TermSearch::minimumForPercent(st.findPercent1, T1.size());
    const qint64 k2 = st.findNum2;
    FindResult r;
    for (const TermSearchRow& row : rows) {
        TermSearchRow copy = row;
        const qint64 n = row.residues.size();
        qint64 a = 0;
        // Only a row that spans the full width, from the smallest front space to the largest end,
        // gets its head appended.
        if (ts.plasmidCheck(n, L) && row.gFrontSpace == st.gFrontLenMin && row.gFrontSpace + n == st.gSeqLenMax) {
            Sequence s;
            s.setgSequence(row.residues);
            s.setgFrontSpace(SeqInt(row.gFrontSpace));
            a = L - 1;
            if (a >= 2) {
                // Gaps in the head use up columns, so the head grows by the gaps it holds until
                // the added part holds none. With L = 5, a starts at 4; one gap up to column 4
                // makes it 5, and if column 5 is a base the loop ends there.
                qint64 q = 1;
                while (a > q) {
                    const qint64 gaps = s.HiFnCount(row.gFrontSpace + a) - s.HiFnCount(row.gFrontSpace + q);
                    q = a;
                    a += gaps;
                }
            }
            copy.residues += row.residues.left(qsizetype(a));
        }
        const qint64 size = copy.residues.size();
        // The appended head only completes matches that begin in the row. With n = 8 and a = 3,
        // starts run from 1 to 8, although the copy has 11 columns.
        const qint64 last = a > 0 ? n : size;
        for (qint64 p = 1; p <= last; ++p) {
            if (!T1.isEmpty() && p <= size + 1 - T1.size()) {
                if (FindDicPtr h = ts.theCheckCore(copy, T1, p, k1)) {
                    // In mode 1 both terms must match at the same start, and the hit kept is the
                    // one for T2.
                    if (mode == 1) h = ts.theCheckCore(copy, T2, p, k2);
                    if (h) r.F.push_back(h);
                }
                if (st.gFindComp) {
                    if (FindDicPtr h = ts.theCheckCore(copy, C1, p, k1)) {
                        if (mode == 1) h = ts.theCheckCore(copy, C2, p, k2);
                        if (h) r.R.push_back(h);
                    }
                }
            }
            if (!T2.isEmpty() && p <= size + 1 - T2.size() && mode != 3 && mode != 1) {
                if (FindDicPtr h = ts.theCheckCore(copy, T2, p, k2)) r.F.push_back(h);
                if (st.gFindComp)
                    if (FindDicPtr h = ts.theCheckCore(copy, C2, p, k2)) r.R.push_back(h);
            }
        }
        // Works on the lists gathered so far, hits of earlier rows included, and only after a
        // circular row.
        if (a > 0) {
            TermSearch::_cleanArray(r.F);
            TermSearch::_cleanArray(r.R);
        }
    }
    if (r.F.empty() && r.R.empty()) return std::nullopt;
    return r;
}

} // namespace alxtest
