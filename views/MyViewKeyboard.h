#pragma once

#include "views/MyViewSliding.h"
#include "views/ViewEvent.h"

#include <QByteArray>
#include <QString>

#include <functional>

class EditStep;
class MyView;
struct FactorDic;

// The keyboard of the alignment view: cursor keys across rows and blocks, typing and deleting at
// the cursor (also right-locked, with caps lock), row reordering by a selected name, and typing,
// deleting and pressing over selections. Each key that changes the document is one undo step;
// a key that changes nothing takes none.
class MyViewKeyboard {
public:
    explicit MyViewKeyboard(MyView& view) : m_view(view), m_sliding(view) {}

    void keyDown(const KeyEvent& event);

    // Cursor one column left or right of column n of the row (with the circular wrap).
    void _left(const SequencePtr& row, qint64 n);
    void _right(const SequencePtr& row, qint64 n);
    // Deletes the residues of one range record; true when it deleted.
    bool deleteCore(SelectionDic& dic, EditStep& step);
    // Deletes every selected range and, after a whole-column selection, moves the rows outside the
    // columns to close the hole. True when the document changed.
    bool delete_();
    // Moves a whole row d columns to the left (right when d < 0) with its records.
    void _moveSequence(const SequencePtr& row, qint64 d, EditStep& step);
    // Paste without a sender: gPasteString goes in at the cursor, or over every selected range.
    bool paste();
    // The same with any text; `replaced` runs after each range is replaced (before a right-locked
    // slide), with the range's first column.
    using ReplacedFn = std::function<void(const SelectionDic&, qint64 firstColumn)>;
    bool pasteText(const QByteArray& text, const ReplacedFn& replaced = {});
    // Replaces the record's columns by the text (charNo2 = charNo - 1: inserts before charNo).
    // *cursorAfter: the column the cursor then stands after.
    bool pasteCore(SelectionDic& dic, const QByteArray& text, EditStep& step, qint64* cursorAfter = nullptr,
                   const ReplacedFn& onReplaced = {});

    // Whether typed text is residues a row admits: one byte each, printable ASCII without space.
    bool isResidueText(const QString& text) const;

    MyViewSliding& sliding() { return m_sliding; }

    // What the window answers; an unset one does nothing.
    std::function<void(const QString&)> alert; // a message by its localized key
    std::function<void()> showMySpeechWindow;
    std::function<void()> waveDataWasEdited; // QDWaveDataWasEdited

private:
    FactorDic& dic() const;
    void keysWithCursor(const KeyEvent& event, const SequencePtr& row, qint64 n);
    void keysOnSelections(const KeyEvent& event);
    void moveNamedRow(const SelectionDicPtr& name, char16_t key);
    void upDown(const SequencePtr& row, bool up);
    void typeAtCursor(const SequencePtr& row, qint64 n, const QByteArray& text);
    void deleteAtCursor(const SequencePtr& row, qint64 n);
    void capsLockAlertOnce();
    // Right-locked edits: the whole row slides d columns (left when d < 0).
    void slideWholeRow(const SequencePtr& row, qint64 d, EditStep& step);
    void lastCharacterAlert();
    bool circularFullSpan(const Sequence& row) const;
    // Shows the cursor after column n of the row, clamped to the row's residues; the drag anchor follows.
    void setCursorAfter(const SequencePtr& row, qint64 n);
    // Ends the step and puts the cursor after column n of the row as it was before the step's
    // tidy-up (which may shift every row sideways).
    void finishAndPlaceCursor(EditStep& step, const SequencePtr& row, qint64 n);

    MyView& m_view;
    MyViewSliding m_sliding;
    bool m_lastCharacterAlerted = false;
};
