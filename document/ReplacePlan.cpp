#include "document/ReplacePlan.h"

#include "analysis/NucleotideCode.h"

#include <algorithm>
#include <unordered_map>

namespace {

bool residueText(const QString& text, qint64 bioProperty) {
    for (const QChar c : text)
        if (!isResidueOf(bioProperty, c.unicode())) return false;
    return true;
}

} // namespace

ReplacePlan makeReplacePlan(const SequenceArray& shownRows, const FindDicArray& forward,
                            const FindDicArray& complementary, const QString& replacement, qint64 bioProperty) {
    ReplacePlan plan;
    if (!residueText(replacement, bioProperty)) {
        plan.alert = QStringLiteral("replaceNotResidues");
        return plan;
    }
    const QByteArray text = replacement.toLatin1();
    const QByteArray reverse = NucleotideCode::setComplement(text);

    struct Candidate {
        FindDicPtr hit;
        bool complementary;
    };
    // The hits by row, each row's forward hits first, in the order of their arrays.
    std::unordered_map<const Sequence*, size_t> place;
    for (size_t i = 0; i < shownRows.size(); ++i)
        place.emplace(shownRows[i].get(), i);
    std::vector<std::vector<Candidate>> byRow(shownRows.size());
    for (const auto& [hits, comp] : {std::pair{&forward, false}, std::pair{&complementary, true}})
        for (const FindDicPtr& h : *hits) {
            const auto it = place.find(h->Sequence.get());
            if (it == place.end())
                plan.notReplaced.push_back(h);
            else
                byRow[it->second].push_back({h, comp});
        }

    for (size_t i = 0; i < shownRows.size(); ++i) {
        const SequencePtr& row = shownRows[i];
        const qint64 first = qint64(row->gFrontSpace()) + 1,
                     last = qint64(row->gFrontSpace()) + row->gSequence().size();
        std::vector<Candidate> candidates;
        for (const Candidate& c : byRow[i]) {
            if (c.hit->charNo < first || c.hit->charNo2 < c.hit->charNo || c.hit->charNo2 > last)
                plan.notReplaced.push_back(c.hit);
            else
                candidates.push_back(c);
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
        r.before = row->copyWithZone();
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
    const QByteArray& old = row.gSequence();
    const qint64 f = row.gFrontSpace();
    qint64 size = old.size();
    for (const ReplaceEdit& e : plan.edits)
        size += e.text.size() - (e.charNo2 - e.charNo + 1);
    QByteArray s;
    s.reserve(qsizetype(std::max<qint64>(size, 0)));
    qint64 from = 0; // the next residue index of old to copy
    for (auto e = plan.edits.rbegin(); e != plan.edits.rend(); ++e) {
        const qint64 at = e->charNo - 1 - f;
        s.append(old.constData() + from, qsizetype(at - from));
        s.append(e->text);
        from = e->charNo2 - f;
    }
    s.append(old.constData() + from, qsizetype(old.size() - from));
    return s;
}

RowReplaced replaceRow(const RowReplace& plan) {
    const Sequence& row = *plan.before;
    const QByteArray& old = row.gSequence();
    const qint64 f = row.gFrontSpace(), L = old.size();
    RowReplaced out;
    if (row.hasTrace()) {
        // Each edit places its new peaks between the ones beside it, as it would alone.
        const SequencePtr work = row.copyWithZone();
        for (const ReplaceEdit& e : plan.edits)
            work->replaceCharactersInRange(e.charNo - 1 - f, e.charNo2 - e.charNo + 1, e.text);
        out.residues = work->gSequence();
        out.Position = work->Position();
    } else {
        out.residues = replacedResidues(row, plan);
    }

    // The start number, edit by edit from the last as the paste core changes it: an edit whose end lies in
    // the part numbered 0 or below lowers it by what the edit adds. The residues left of an edit are still
    // the old ones then; its first column holds the first character of what follows it.
    const size_t n = plan.edits.size();
    std::vector<qint64> gapsBefore(n); // gaps of old left of each edit, by edit (last columns first)
    std::vector<int> first(n);         // the character in the edit's first column once it is made; -1: none
    qint64 gaps = 0, scanned = 0;
    for (size_t i = n; i-- > 0;) {
        const qint64 at = plan.edits[i].charNo - 1 - f;
        gaps += std::count(old.constData() + scanned, old.constData() + at, '-');
        scanned = at;
        gapsBefore[i] = gaps;
    }
    for (size_t i = 0; i < n; ++i) {
        const ReplaceEdit& e = plan.edits[i];
        if (!e.text.isEmpty()) {
            first[i] = uchar(e.text[0]);
            continue;
        }
        const qint64 after = e.charNo2 + 1;                                    // the column after the edit
        const qint64 nextStart = i > 0 ? plan.edits[i - 1].charNo : f + L + 1; // the edit right of it
        if (i == 0 || after < nextStart) // nothing right of the last edit: past the row's end
            first[i] = after <= f + L ? uchar(old.constData()[after - 1 - f]) : -1;
        else
            first[i] = first[i - 1];
    }
    qint64 start = row.gStartNumber();
    for (size_t i = 0; i < n; ++i) {
        const ReplaceEdit& e = plan.edits[i];
        const qint64 c1 = e.charNo, c2 = e.charNo2;
        if (c2 - f - std::max<qint64>(c1 - f, 0) + start > 0) continue;
        const qint64 hiFn = gapsBefore[i] + (first[i] == '-' ? 1 : 0);
        if (c2 - f - hiFn + start <= 0) start -= e.text.size() - (c2 - c1 + 1);
    }
    out.gStartNumber = start;
    return out;
}

std::optional<std::vector<RowReplaced>> runReplace(const ReplacePlan& plan, const std::atomic<bool>& running,
                                                   const std::function<void(double)>& progress) {
    std::vector<RowReplaced> out;
    out.reserve(plan.rows.size());
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        if (!running.load(std::memory_order_relaxed)) return std::nullopt;
        out.push_back(replaceRow(plan.rows[i]));
        if (progress && (i % 16 == 0 || i + 1 == plan.rows.size())) progress(double(i + 1) / double(plan.rows.size()));
    }
    if (!running.load()) return std::nullopt;
    return out;
}

bool ReplaceJob::start(ReplacePlan plan, Progress progress, Finished finished) {
    return m_worker.start<std::optional<std::vector<RowReplaced>>>(
        [plan = std::move(plan), progress = std::move(progress)](const std::atomic<bool>& running) {
            return runReplace(plan, running, progress);
        },
        std::move(finished));
}
