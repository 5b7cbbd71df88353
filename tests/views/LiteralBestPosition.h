#pragma once

#include "views/EditStep.h"
#include "views/MyView.h"
#include "views/MyViewSliding.h"

#include <algorithm>
#include <limits>

namespace alxtest {

// The score at the segment's current place, column by column through the view's identity rule;
// gSearchArray keeps the places that tie with the best so far.
inline qint64 literalMakegSearchArray(MyView& view, const SelectionDic& d, qint64 tag, qint64 best) {
    const qint64 a = d.charNo, e = d.charNo2;
    qint64 score = 0, run = 0;
    for (qint64 m = a; m <= e; ++m) {
        const bool v = view.identity(*d.Sequence, m);
        run = v ? run + 1 : 0;
        if (tag == 1) score += v;
        if (tag == 0) score = std::max(score, run);
    }
    if (score == best) view.gSearchArray.push_back(a);
    if (score <= best) return best;
    view.gSearchArray = {a};
    return score;
}

// One segment searched by sliding it: right as far as it goes, then every place scored while it
// slides left one column at a time, back to where it began, then to the leftmost best place.
inline void literalSearchButton(MyView& view, MyViewSliding& sliding, qint64 tag, SelectionDic& d, EditStep& step) {
    const qint64 a0 = d.charNo;
    qint64 lo = std::numeric_limits<qint64>::max(), hi = std::numeric_limits<qint64>::min();
    for (const SequencePtr& t : view.factorDic().gSequenceArray) {
        if (t == d.Sequence) continue;
        lo = std::min<qint64>(lo, t->gFrontSpace() + 1);
        hi = std::max<qint64>(hi, t->gFrontSpace() + t->gSequence().size());
    }
    while (d.charNo <= hi && sliding.leftRightButtonSingleDic(1, d, step)) {
    }
    if (d.charNo2 >= lo) {
        qint64 best = 0;
        // The walk ends where the next place would fall below lo: stepping there first would take a
        // one-column segment to columns 0..0, which reads as a name record and slides no more.
        for (;;) {
            best = literalMakegSearchArray(view, d, tag, best);
            if (d.charNo2 - 1 < lo || !sliding.leftRightButtonSingleDic(-1, d, step)) break;
        }
    }
    if (d.charNo != a0) sliding.leftRightButtonSingleDic(a0 - d.charNo, d, step);
    std::vector<qint64>& found = view.gSearchArray;
    if (!found.empty()) {
        std::sort(found.begin(), found.end());
        if (found.front() != d.charNo) sliding.leftRightButtonSingleDic(found.front() - d.charNo, d, step);
    }
    view.FrontSpaceCleaning();
    view.makeBOXs();
}

} // namespace alxtest
