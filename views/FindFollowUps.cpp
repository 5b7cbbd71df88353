#include "views/FindFollowUps.h"

#include "views/EditStep.h"
#include "views/MyView.h"
#include "views/MyViewClipboard.h"
#include "views/MyViewKeyboard.h"

#include <algorithm>

namespace {

void removeHit(FactorDic& d, const FindDicPtr& hit) {
    for (FindDicArray* a : {&d.gFindDicArrayF, &d.gFindDicArrayR})
        a->erase(std::remove(a->begin(), a->end(), hit), a->end());
}

void sortByCharNo(FindDicArray& a) {
    std::stable_sort(a.begin(), a.end(),
                     [](const FindDicPtr& x, const FindDicPtr& y) { return x->charNo < y->charNo; });
}

} // namespace

namespace FindEngine {

qint64 _replace(MyView& view, MyViewClipboard& clipboard, const ReplacePlan& plan) {
    FactorDic& d = view.factorDic();
    for (const FindDicPtr& hit : plan.dropped)
        removeHit(d, hit);
    qint64 replaced = 0;
    for (const RowReplace& row : plan.rows)
        for (const ReplaceEdit& e : row.edits) {
            view.gPasteString = QString::fromLatin1(e.text);
            SelectionDic range;
            range.Sequence = row.row;
            range.charNo = e.charNo;
            range.charNo2 = e.charNo2;
            if (!clipboard.pasteCore(range, false)) continue;
            ++replaced;
            // The paste dropped the hit with the columns it covered; it comes back over the new text and
            // moves with the edits left of it that follow.
            removeHit(d, e.hit);
            if (e.text.isEmpty()) continue;
            e.hit->charNo = e.charNo;
            e.hit->charNo2 = e.charNo + e.text.size() - 1;
            (e.complementary ? d.gFindDicArrayR : d.gFindDicArrayF).push_back(e.hit);
        }
    sortByCharNo(d.gFindDicArrayF);
    sortByCharNo(d.gFindDicArrayR);
    return replaced;
}

qint64 _trimOuter(MyView& view, MyViewKeyboard& keyboard, const std::vector<TrimEdit>& edits) {
    const bool shift = view.gbShiftOn;
    EditStep step(view);
    step.joinOpenStep();
    qint64 trimmed = 0;
    for (const TrimEdit& e : edits) {
        bool any = false;
        auto cut = [&](qint64 from, qint64 to, bool shiftOn) {
            if (from > to) return;
            SelectionDic range;
            range.Sequence = e.row;
            range.charNo = from;
            range.charNo2 = to;
            view.gbShiftOn = shiftOn;
            any = keyboard.deleteCore(range, step) || any;
        };
        cut(e.leadFrom, e.leadTo, true);
        cut(e.trailFrom, e.trailTo, false);
        if (any) ++trimmed;
    }
    view.gbShiftOn = shift;
    step.finish();
    return trimmed;
}

} // namespace FindEngine
