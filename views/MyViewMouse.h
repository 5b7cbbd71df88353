#pragma once

#include "views/MyView.h"
#include "views/ViewEvent.h"

#include <QPointF>
#include <QString>

#include <functional>

// The mouse of the alignment view: clicks place the cursor, drags select ranges of one row or of
// all rows, clicks on names select rows, double-clicks select a gap-free run, command-clicks insert
// an empty column, and in BOX mode a drag makes a box. Works on the view's fields and the
// document's arrays; the widget hands it the events and repaints after each.
class MyViewMouse {
public:
    explicit MyViewMouse(MyView& view) : m_view(view) {}

    void mouseDown(const MouseEvent& event);
    void mouseDragged(const MouseEvent& event);
    void mouseUp(const MouseEvent& event);

    // Removes every name record and clears the name-selected flag of every shown row.
    void _deSelectNames();
    // Toggles the whole row: removes its records, or selects all its residues when it had none.
    void _selectAll(const SequencePtr& row);
    // The gap-free run around column n into gSelectedDic (a gap: that column; off the residues: nothing).
    void _selectBlock(const SequencePtr& row, qint64 n);
    // Fits a dragged range to the row's residues, ordered; false when it misses them.
    bool _checkCharNo(qint64* a, qint64* b, const Sequence* row);
    // One record per shown row over columns a..b fitted to it; returns how many were appended.
    qint64 _CommandShiftSelect(qint64 a, qint64 b);
    // Adds a record as a toggle against the selections of its row.
    void AddDicTogSelectedDicArray(const SelectionDicPtr& record);
    // Places the cursor after column *n, or after *n - 1 when the point lies in the cell's left half.
    void setgCursorPointFromPoint(qint64* n, QPointF point);
    // Plain click: the cursor; control-clicks: the renumbering requests. The column is taken from the point.
    void _controlClick(qint64 charNo, quint32 flags, QPointF point);
    // Command-click: an empty column after the column at the point (before column 1 off the rows).
    void _commandClick(qint64 charNo, quint32 flags, QPointF point);
    // BOX mode double-click: the request for the box sheet with the boxes under the point.
    void _showBoxWindow(const MouseEvent& event);

    // What the window answers; an unset request does nothing.
    std::function<void(const SequencePtr&)> nameInput;                           // rename sheet
    std::function<void(const SequencePtr&, qint64)> numSetWindow;                // renumbering sheet; no row: all rows
    std::function<void(const SequenceArray&, const BoxDicArray&)> showBoxWindow; // block rows, boxes
    std::function<void(const QString&)> alert;                                   // a message by its localized key
    std::function<void()> waveDataWasEdited;                                     // QDWaveDataWasEdited

private:
    FactorDic& dic() { return m_view.factorDic(); }
    bool leftHalf(QPointF point, qint64 n) const;
    void setPending(const SequencePtr& row, qint64 a, qint64 b);
    void clearPending();
    bool hasPending() const { return m_view.gSelectedDicComplete && m_view.gSelectedDic.Sequence; }
    // The records a drag shows until the next drag step or the release.
    void removeShown();
    void moveRow(const SequencePtr& row, qint64 d);
    void openChange();
    void closeChange();

    MyView& m_view;
    SelectionDicArray m_shown;
    bool m_changeOpen = false;
};
