#include "views/MyViewSliding.h"

#include "views/EditStep.h"
#include "views/MyView.h"
#include "views/ViewEvent.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool stillSelected(const SelectionDicArray& array, const SelectionDicPtr& r) {
    return std::find(array.begin(), array.end(), r) != array.end();
}

QByteArray gaps(qint64 n) {
    return QByteArray(qsizetype(n), '-');
}

} // namespace

bool MyViewSliding::onResidues(const SelectionDic& dic) const {
    if (!dic.Sequence || dic.isNameRecord()) return false;
    const qint64 f = dic.Sequence->gFrontSpace(), L = dic.Sequence->gSequence().size();
    return f + 1 <= dic.charNo && dic.charNo <= dic.charNo2 && dic.charNo2 <= f + L;
}

bool MyViewSliding::leftRightCore(qint64 n, SelectionDic& dic, EditStep& step) {
    if (n == 0 || !onResidues(dic)) return false;
    const SequencePtr row = dic.Sequence;
    const qint64 f = row->gFrontSpace(), L = row->gSequence().size();
    const qint64 c1 = dic.charNo, c2 = dic.charNo2;
    const qint64 m = std::llabs(n);
    const char* p = row->gSequence().constData();
    const bool atEnd = c2 == f + L; // no gaps go behind a segment that ends the row
    qint64 d = 0;
    if (n < 0) {
        // Each step takes the gap left of the segment; at the row's start the front space shrinks.
        const qint64 first = c1 - f - 1;
        qint64 g = 0;
        while (g < first && g < m && p[first - 1 - g] == '-')
            ++g;
        const qint64 steps = g == first ? m : g;
        if (steps == 0) return false;
        step.touch();
        row->deleteCharactersInRange(first - g, g);
        row->setgFrontSpace(SeqInt(f - (steps - g)));
        if (!atEnd) row->insertString(gaps(steps), c2 - f - g);
        d = -steps;
    } else {
        // Each step takes the gap right of the segment; at the row's end the row grows.
        const qint64 after = c2 - f;
        qint64 g = 0;
        while (!atEnd && after + g < L && g < m && p[after + g] == '-')
            ++g;
        const qint64 steps = after + g == L ? m : g;
        if (steps == 0) return false;
        step.touch();
        row->deleteCharactersInRange(after, g);
        if (c1 > f + 1)
            row->insertString(gaps(steps), c1 - 1 - f);
        else
            row->setgFrontSpace(SeqInt(f + steps));
        d = steps;
    }
    m_view.records().recordsAfterSlide(row, c1, c2, d);
    dic.charNo = c1 + d;
    dic.charNo2 = c2 + d;
    return true;
}

bool MyViewSliding::leftRightButtonSingleDic(qint64 n, SelectionDic& dic, EditStep& step) {
    if (n == 0 || dic.isNameRecord()) return false;
    return leftRightCore(n, dic, step);
}

bool MyViewSliding::leftRightButton(qint64 n, bool move, EditStep& step) {
    if (!m_view.hasDocument()) return false;
    const SelectionDicArray& array = m_view.factorDic().gSelectedDicArray;
    const SelectionDicArray records = array; // a slide may drop a selection that lay on the gaps it took
    bool moved = false;
    for (const SelectionDicPtr& r : records)
        if (stillSelected(array, r) && leftRightButtonSingleDic(n, *r, step)) moved = true;
    if (moved && move) m_view.makeBOXs();
    return moved;
}

bool MyViewSliding::slideButton(qint64 n) {
    m_view.gSearchArray.clear(); // the best-position results
    EditStep step(m_view);
    // The step's end lays the view out.
    const bool moved = leftRightButton(n, false, step);
    step.finish();
    return moved;
}

bool MyViewSliding::_press(char16_t key) {
    if (!m_view.hasDocument() || (key != LeftArrowFunctionKey && key != RightArrowFunctionKey)) return false;
    const SelectionDicArray& array = m_view.factorDic().gSelectedDicArray;
    const SelectionDicArray records = array;
    EditStep step(m_view);
    bool any = false;
    SelectionDicPtr last;
    for (const SelectionDicPtr& r : records) {
        // Name records, backward records and records off their residues are left alone.
        if (!stillSelected(array, r) || !onResidues(*r)) continue;
        if (key == LeftArrowFunctionKey ? pressLeft(r, step) : pressRight(r, step)) any = true;
        last = r;
    }
    step.finish();
    // The hidden cursor stays on the last pressed row, for the trace viewer.
    if (any && last && last->Sequence) m_view.gCursorPoint = m_view.getPointOf(last->Sequence.get(), last->charNo2);
    return any;
}

bool MyViewSliding::pressLeft(const SelectionDicPtr& dic, EditStep& step) {
    const SequencePtr row = dic->Sequence;
    const qint64 f = row->gFrontSpace(), c1 = dic->charNo, w = dic->charNo2 - dic->charNo;
    const qint64 base = c1 - f - 1; // residue index of the segment's first column
    bool moved = false;
    for (qint64 k = 1; k <= w; ++k) {
        const char* p = row->gSequence().constData();
        if (p[base + k] == '-') continue;
        qint64 j = k;
        while (j > 0 && p[base + j - 1] == '-')
            --j;
        if (j == k) continue;
        step.touch();
        const bool lastResidue = base + k == row->gSequence().size() - 1;
        row->deleteCharactersInRange(base + j, k - j);
        // Gaps go behind the residue, except behind the row's last: the row gets shorter.
        if (!lastResidue) row->insertString(gaps(k - j), base + j + 1);
        m_view.records().recordsAfterPress(row, c1 + k, c1 + j);
        if (lastResidue) m_view.records().recordsAfterDeleting(row, c1 + j + 1, c1 + k);
        if (lastResidue) dic->charNo2 = f + row->gSequence().size();
        moved = true;
    }
    if (moved || base == 0) return moved;
    // No inner gaps to squeeze: slide over the gaps left of the segment, up to the row's first residue.
    const char* p = row->gSequence().constData();
    qint64 g = 0;
    while (g < base && p[base - 1 - g] == '-')
        ++g;
    return g > 0 && leftRightCore(-g, *dic, step);
}

bool MyViewSliding::pressRight(const SelectionDicPtr& dic, EditStep& step) {
    const SequencePtr row = dic->Sequence;
    const qint64 f = row->gFrontSpace(), c1 = dic->charNo, c2 = dic->charNo2, w = c2 - c1;
    const qint64 base = c1 - f - 1;
    bool moved = false;
    for (qint64 k = w - 1; k >= 0; --k) {
        const char* p = row->gSequence().constData();
        if (p[base + k] == '-') continue;
        qint64 j = k;
        while (j < w && p[base + j + 1] == '-')
            ++j;
        if (j == k) continue;
        step.touch();
        const bool firstResidue = base + k == 0;
        row->deleteCharactersInRange(base + k + 1, j - k);
        // Gaps go before the residue, except before the row's first: the front space grows.
        if (firstResidue)
            row->setgFrontSpace(SeqInt(f + j - k));
        else
            row->insertString(gaps(j - k), base + k);
        m_view.records().recordsAfterPress(row, c1 + k, c1 + j);
        if (firstResidue) {
            m_view.records().recordsAfterDeletingLeftMovingRight(row, c1 + k, c1 + j - 1);
            dic->charNo = row->gFrontSpace() + 1;
        }
        moved = true;
    }
    const qint64 L = row->gSequence().size();
    if (moved || c2 == f + L) return moved;
    // No inner gaps to squeeze: slide over the gaps right of the segment, up to the row's last residue.
    const char* p = row->gSequence().constData();
    const qint64 after = c2 - f;
    qint64 g = 0;
    while (after + g < L && p[after + g] == '-')
        ++g;
    return g > 0 && leftRightCore(g, *dic, step);
}
