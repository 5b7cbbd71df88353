/*
 * Carries out planned replacements and trims on the rows and keeps hits and other records in line
 * with them. Both functions join an undo step that is already open, so neither takes a snapshot. A
 * replacement writes finished residues straight into the rows and then has the records follow,
 * while a trim goes through the keyboard's deletion, range by range.
 */
#include "views/FindFollowUps.h"

#include "views/EditStep.h"
#include "views/MyView.h"
#include "views/MyViewClipboard.h"
#include "views/MyViewKeyboard.h"

#include <algorithm>
#include <unordered_set>

namespace {

void sortByCharNo(FindDicArray& a) {
    // Stable, so hits starting at the same column keep their order.
    std::stable_sort(a.begin(), a.end(),
                     [](const FindDicPtr& x, const FindDicPtr& y) { return x->charNo < y->charNo; });
}

} // namespace

namespace FindEngine {

qint64 _replace(MyView& view, const ReplacePlan& plan, const std::vector<RowReplaced>& rows) {
    if (rows.size() != plan.rows.size()) return -1;
    // Comparing buffer addresses avoids reading the residues. All rows are checked before the
    // first write, so a refusal leaves no row half done.
    for (const RowReplace& r : plan.rows)
        if (r.row->gSequence().constData() != r.before->gSequence().constData() ||
            r.row->gSequence().size() != r.before->gSequence().size() ||
            r.row->gFrontSpace() != r.before->gFrontSpace())
            return -1;
    FactorDic& d = view.factorDic();
    EditStep step(view);
    step.joinOpenStep();
    std::unordered_set<const FindDic*> gone;
    for (const FindDicPtr& hit : plan.dropped)
        gone.insert(hit.get());
    std::vector<MyViewRecords::RowEdits> edits;
    edits.reserve(plan.rows.size());
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const RowReplace& r = plan.rows[i];
        MyViewRecords::RowEdits& e = edits.emplace_back();
        e.row = r.row;
        for (auto it = r.edits.rbegin(); it != r.edits.rend(); ++it) {
            // Replaced hits leave the arrays too, since they are added again below with the plan's
            // columns; otherwise they would be listed twice.
            gone.insert(it->hit.get());
            e.edits.push_back({it->charNo, it->charNo2, it->text.size()});
        }
        r.row->gSequence() = rows[i].residues;
        if (r.row->hasTrace()) r.row->setPosition(rows[i].Position);
        r.row->setgStartNumber(SeqInt(rows[i].gStartNumber));
    }
    for (FindDicArray* a : {&d.gFindDicArrayF, &d.gFindDicArrayR})
        std::erase_if(*a, [&](const FindDicPtr& h) { return gone.count(h.get()) > 0; });
    view.records().recordsAfterReplacingRows(edits);
    qint64 replaced = 0;
    for (const RowReplace& r : plan.rows)
        for (const ReplaceEdit& e : r.edits) {
            // Counted before the test for empty text, so a hit replaced by nothing is included.
            ++replaced;
            if (e.text.isEmpty()) continue;
            e.hit->charNo = e.newCharNo;
            e.hit->charNo2 = e.newCharNo2;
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
            // deleteCore stands left of the || so that the trailing cut still runs after a
            // successful leading one.
            any = keyboard.deleteCore(range, step) || any;
        };
        // The leading cut goes first with shift on, which leaves the columns in trailFrom and
        // trailTo valid for the second cut.
        cut(e.leadFrom, e.leadTo, true);
        cut(e.trailFrom, e.trailTo, false);
        if (any) ++trimmed;
    }
    // Restored before finish(), so the work that ends the edit sees the caller's own setting.
    view.gbShiftOn = shift;
    step.finish();
    return trimmed;
}

} // namespace FindEngine
