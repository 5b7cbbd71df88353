#pragma once

#include "model/Records.h"

class EditStep;
class MyView;

// Sliding and pressing of selected segments: stretches of one row move sideways through the
// gaps beside them (or inside them, when pressed), never changing the residues' order. Records
// follow through the view's record operations. Each change first touches the given step.
class MyViewSliding {
public:
    explicit MyViewSliding(MyView& view) : m_view(view) {}

    // Slides one segment by up to |n| columns (left when n < 0) through the gaps beside it; the
    // record gets its new columns. True when it moved at least one column.
    bool leftRightCore(qint64 n, SelectionDic& dic, EditStep& step);
    // No for n = 0 or a name record; otherwise leftRightCore.
    bool leftRightButtonSingleDic(qint64 n, SelectionDic& dic, EditStep& step);
    // Slides every selection by n, in order; true when any moved. `move`: lay the view out again.
    bool leftRightButton(qint64 n, bool move, EditStep& step);
    // The slide buttons: one undo step when anything moved; the best-position results go.
    bool slideButton(qint64 n);
    // Shift-Left or shift-Right on selections: presses every selected segment towards that side.
    // One undo step when anything moved.
    bool _press(char16_t key);

private:
    // Whether the record is a forward range on its row's residues.
    bool onResidues(const SelectionDic& dic) const;
    bool pressLeft(const SelectionDicPtr& dic, EditStep& step);
    bool pressRight(const SelectionDicPtr& dic, EditStep& step);

    MyView& m_view;
};
