#include "document/ReplacePlan.h"

#include "analysis/NucleotideCode.h"

#include <algorithm>

namespace {

// Residue strings hold printable ASCII without blanks.
bool residueText(const QString& text) {
    for (const QChar c : text)
        if (!isEditableResidue(c.unicode())) return false;
    return true;
}

} // namespace

ReplacePlan makeReplacePlan(const SequenceArray& shownRows, const FindDicArray& forward,
                            const FindDicArray& complementary, const QString& replacement) {
    ReplacePlan plan;
    if (!residueText(replacement)) {
        plan.alert = QStringLiteral("replaceNotResidues");
        return plan;
    }
    const QByteArray text = replacement.toLatin1();
    const QByteArray reverse = NucleotideCode::setComplement(text);

    struct Candidate {
        FindDicPtr hit;
        bool complementary;
    };
    for (const FindDicArray* hits : {&forward, &complementary})
        for (const FindDicPtr& h : *hits)
            if (std::find(shownRows.begin(), shownRows.end(), h->Sequence) == shownRows.end())
                plan.notReplaced.push_back(h);

    for (const SequencePtr& row : shownRows) {
        const qint64 first = qint64(row->gFrontSpace()) + 1,
                     last = qint64(row->gFrontSpace()) + row->gSequence().size();
        std::vector<Candidate> candidates;
        for (const auto& [hits, comp] : {std::pair{&forward, false}, std::pair{&complementary, true}})
            for (const FindDicPtr& h : *hits) {
                if (h->Sequence != row) continue;
                if (h->charNo < first || h->charNo2 < h->charNo || h->charNo2 > last)
                    plan.notReplaced.push_back(h);
                else
                    candidates.push_back({h, comp});
            }
        if (candidates.empty()) continue;
        // By first column; at the same column the complementary hit comes first, so that the forward one,
        // met first from the end, is the one taken.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.hit->charNo != b.hit->charNo) return a.hit->charNo < b.hit->charNo;
            return a.complementary && !b.complementary;
        });
        RowReplace r;
        r.row = row;
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            if (!r.edits.empty() && it->hit->charNo2 >= r.edits.back().charNo) {
                plan.dropped.push_back(it->hit);
                continue;
            }
            ReplaceEdit e;
            e.hit = it->hit;
            e.complementary = it->complementary;
            e.charNo = it->hit->charNo;
            e.charNo2 = it->hit->charNo2;
            e.text = it->complementary ? reverse : text;
            r.edits.push_back(e);
        }
        qint64 shift = 0; // what the edits left of an edit add to its columns
        for (auto it = r.edits.rbegin(); it != r.edits.rend(); ++it) {
            it->newCharNo = it->charNo + shift;
            it->newCharNo2 = it->newCharNo + it->text.size() - 1;
            shift += it->text.size() - (it->charNo2 - it->charNo + 1);
        }
        plan.rows.push_back(std::move(r));
    }
    return plan;
}

QByteArray replacedResidues(const Sequence& row, const RowReplace& plan) {
    QByteArray s = row.gSequence();
    for (const ReplaceEdit& e : plan.edits)
        s.replace(qsizetype(e.charNo - row.gFrontSpace() - 1), qsizetype(e.charNo2 - e.charNo + 1), e.text);
    return s;
}
