/*
 * Carries rows, records and traces across an alignment that rewrites the shown rows. _preArignment
 * turns copied records from columns into residue numbers, keeps a gapless copy of each shown row
 * and then names the row by its index. After the alignment, takeAppendedRows can collect an
 * outside result, and _postAlignment restores order, names and traces and uses a GapIndex to turn
 * residue numbers back into columns. AlignmentCopies holds the state between the two calls; until
 * the restore, the shown rows carry numbers for names.
 */
#include "analysis/AlignmentCopies.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace AlignmentCopiesOps {

namespace {
template <class R> std::vector<std::shared_ptr<R>> copies(const std::vector<std::shared_ptr<R>>& from) {
    std::vector<std::shared_ptr<R>> out;
    out.reserve(from.size());
    for (const auto& r : from)
        out.push_back(std::make_shared<R>(*r));
    return out;
}

template <class R> void noteShape(R&) {}
void noteShape(BoxDic& box) {
    if (!box.Property) box.Property = 0;
}

template <class R> void removeRecordsOf(std::vector<std::shared_ptr<R>>& array, const Sequence* row) {
    std::erase_if(array, [row](const std::shared_ptr<R>& r) { return r->Sequence.get() == row; });
}

// _setNewArrayTo:fromArray: the row's working records back in columns, appended to the document array.
template <class R>
void setNewArrayTo(const SequencePtr& row, const GapIndex& index, std::vector<std::shared_ptr<R>>& working,
                   std::vector<std::shared_ptr<R>>& document) {
    auto keep = working.begin();
    for (auto it = working.begin(); it != working.end(); ++it) {
        if ((*it)->Sequence != row) {
            *keep++ = std::move(*it);
            continue;
        }
        auto r = std::make_shared<R>(**it);
        if (!r->isNameRecord()) {
            r->charNo = index.column(r->charNo);
            r->charNo2 = index.column(r->charNo2);
        }
        document.push_back(std::move(r));
    }
    working.erase(keep, working.end());
}

// Peaks for every run of gaps: the runs are taken out and inserted again, which interpolates them.
void interpolateGapRuns(Sequence& row) {
    const QByteArray aligned = row.gSequence();
    QByteArray gapless = aligned;
    gapless.replace('-', QByteArray());
    // The peaks restored to the row cover residues only, so the residues must lose their gaps too
    // before the runs are inserted into both.
    row.setgSequence(gapless);
    for (qsizetype i = 0; i < aligned.size();) {
        if (aligned.at(i) != '-') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < aligned.size() && aligned.at(j) == '-')
            ++j;
        // Runs go in from left to right, so i already fits the partly rebuilt row: A--CG-T starts
        // as ACGT, becomes A--CGT at index 1 and takes its last gap at index 5.
        row.insertString(QByteArray(j - i, '-'), i);
        i = j;
    }
}
} // namespace

template <class R> void _setTempDic(std::vector<std::shared_ptr<R>>& array) {
    for (auto& r : array) {
        noteShape(*r);
        if (r->isNameRecord() || !r->Sequence) continue;
        const Sequence& s = *r->Sequence;
        // Needs the row with the gaps the record's columns refer to. With a front of 2, column 7
        // of AC--GT has two gaps before it and becomes 7 - 2 - 2 = 3.
        r->charNo = r->charNo - s.HiFnCount(r->charNo) - s.gFrontSpace();
        r->charNo2 = r->charNo2 - s.HiFnCount(r->charNo2) - s.gFrontSpace();
    }
}
template void _setTempDic(BoxDicArray&);
template void _setTempDic(FindDicArray&);
template void _setTempDic(SelectionDicArray&);

GapIndex::GapIndex(const Sequence& row) : m_front(row.gFrontSpace()) {
    const QByteArray& s = row.gSequence();
    m_residueAt.resize(size_t(s.size()));
    const char* p = s.constData();
    const qsizetype n = s.size();
    qint32* out = m_residueAt.data();
    size_t k = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // 16 columns at a time, most of them without a gap.
    const __m128i gap = _mm_set1_epi8('-');
    for (; i + 16 <= n; i += 16) {
        const int gaps =
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), gap));
        if (gaps == 0) {
            for (int c = 0; c < 16; ++c)
                out[k + size_t(c)] = qint32(i + c);
            k += 16;
            continue;
        }
        for (int c = 0; c < 16; ++c) {
            // A set bit in gaps marks a gap. Each index is written at k, but k advances only for a
            // residue, so the next write replaces a gap's index; k never passes i + c, which keeps
            // the writes inside the table.
            out[k] = qint32(i + c);
            k += size_t(~gaps >> c & 1);
        }
    }
#endif
    // Without branches: gaps and residues alternate unforeseeably.
    for (; i < n; ++i) {
        out[k] = qint32(i);
        k += p[i] != '-';
    }
    m_residueAt.resize(k);
    m_gaps = s.size() - qint64(m_residueAt.size());
}

// Numbers outside the residues map beyond the row's ends. For AC--GT with front 2 the table is 0,
// 1, 4, 5: residue 3 gives 2 + 4 + 1 = 7, number 0 gives 2, the column before the row, and 5 gives
// 2 + 5 + 2 = 9, the column after it.
qint64 GapIndex::column(qint64 m) const {
    if (m <= 0) return m_front + m;
    if (m > qint64(m_residueAt.size())) return m_front + m + m_gaps;
    return m_front + m_residueAt[size_t(m - 1)] + 1;
}

SequencePtr gaplessCopy(const Sequence& row) {
    SequencePtr copy = row.copyWithZone();
    const QByteArray& s = row.gSequence();
    if (!s.contains('-')) return copy;
    QByteArray residues;
    residues.reserve(s.size());
    std::vector<SeqPos> peaks;
    const bool trace = row.hasTrace();
    const auto& P = row.Position();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == '-') continue;
        residues.append(s.at(i));
        if (trace && size_t(i) < P.size()) peaks.push_back(P[size_t(i)]);
    }
    copy->setgSequence(residues);
    if (trace) copy->setPosition(SharedArray<SeqPos>(std::move(peaks)));
    return copy;
}

void _preArignment(FactorDic& dic, AlignmentCopies& c, const std::function<void(const SequencePtr&)>& checkFASTA) {
    c.gBoxArray = copies(dic.gBoxArray);
    c.gFindDicArrayF = copies(dic.gFindDicArrayF);
    c.gFindDicArrayR = copies(dic.gFindDicArrayR);
    c.gSelectedDicArray = copies(dic.gSelectedDicArray);
    // The copied records still point at the shown rows, so the conversion must run before the
    // alignment changes their gaps.
    _setTempDic(c.gBoxArray);
    _setTempDic(c.gFindDicArrayF);
    _setTempDic(c.gFindDicArrayR);
    _setTempDic(c.gSelectedDicArray);
    c.gTempSeqArray.clear();
    if (checkFASTA)
        for (const SequencePtr& s : dic.gSequenceArray)
            if (s->gSequence().contains('>')) checkFASTA(s);
    c.gOrder = dic.gSequenceArray;
    c.gTempSeqArray.reserve(c.gOrder.size());
    for (size_t k = 0; k < c.gOrder.size(); ++k) {
        // The copy is made first because it carries the real name, which the next line overwrites
        // with the index.
        c.gTempSeqArray.push_back(gaplessCopy(*c.gOrder[k]));
        c.gOrder[k]->setgSequenceName(QString::number(k));
    }
}

std::vector<AlignedRow> takeAppendedRows(FactorDic& dic, qsizetype rowsSent) {
    std::vector<AlignedRow> out;
    SequenceArray& shown = dic.gSequenceArray;
    // Rows come off the back, so the result is in reverse order; if two name the same index,
    // _postAlignment applies the earlier appended one last and it wins. A row whose name is no
    // number is removed without a result.
    while (qsizetype(shown.size()) > rowsSent) {
        const SequencePtr appended = shown.back();
        shown.pop_back();
        std::erase(dic.gSuperSeqArray, appended);
        bool ok = false;
        const qint64 index = appended->gSequenceName().trimmed().toLongLong(&ok);
        if (ok) out.push_back({index, appended->gSequence(), appended->gFrontSpace()});
    }
    return out;
}

void _postAlignment(FactorDic& dic, AlignmentCopies& c, const std::vector<AlignedRow>& aligned) {
    for (const AlignedRow& a : aligned) {
        if (a.index < 0 || a.index >= qint64(c.gOrder.size())) continue;
        Sequence& row = *c.gOrder[size_t(a.index)];
        row.setgSequence(a.residues);
        row.setgFrontSpace(SeqInt(std::max<qint64>(a.gFrontSpace, 0)));
    }
    // The saved order; rows that joined the shown rows meanwhile follow it.
    const std::unordered_set<const Sequence*> saved = [&] {
        std::unordered_set<const Sequence*> s;
        for (const SequencePtr& r : c.gOrder)
            s.insert(r.get());
        return s;
    }();
    // Starting from the saved order also brings back a saved row that has since left the shown
    // rows.
    SequenceArray order = c.gOrder;
    for (const SequencePtr& r : dic.gSequenceArray)
        if (!saved.count(r.get())) order.push_back(r);
    dic.gSequenceArray = order;

    for (size_t k = 0; k < c.gOrder.size(); ++k) {
        const SequencePtr& row = c.gOrder[k];
        // The document's records of the row go first; removing them after the copies are appended
        // would delete those too.
        removeRecordsOf(dic.gBoxArray, row.get());
        removeRecordsOf(dic.gFindDicArrayF, row.get());
        removeRecordsOf(dic.gFindDicArrayR, row.get());
        removeRecordsOf(dic.gSelectedDicArray, row.get());
        // Built after the row has its final gaps and before interpolateGapRuns strips them for a
        // while.
        const GapIndex index(*row);
        setNewArrayTo(row, index, c.gBoxArray, dic.gBoxArray);
        setNewArrayTo(row, index, c.gFindDicArrayF, dic.gFindDicArrayF);
        setNewArrayTo(row, index, c.gFindDicArrayR, dic.gFindDicArrayR);
        setNewArrayTo(row, index, c.gSelectedDicArray, dic.gSelectedDicArray);

        const Sequence& copy = *c.gTempSeqArray[k];
        row->setgSequenceName(copy.gSequenceName());
        row->setgSequenceDic(copy.gSequenceDic());
        if (copy.hasTrace()) {
            row->setPosition(copy.Position());
            row->setA(copy.A());
            row->setC(copy.C());
            row->setG(copy.G());
            row->setT(copy.T());
            interpolateGapRuns(*row);
        }
    }
    c = AlignmentCopies{};
}

} // namespace AlignmentCopiesOps
