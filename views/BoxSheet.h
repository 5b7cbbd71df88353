#pragma once

#include "views/MyView.h"

#include <QString>

#include <vector>

// The shape's text by Property, as the popups and the plasmid map's feature table show it.
QString boxShapeText(qint64 property);
// The shapes in the order of the shape popups.
const std::vector<qint64>& boxShapeTags();

// What the box sheet shows of the box it is on.
struct BoxSheetContents {
    QString range;         // boxSeqNum: first number "~" last number
    QString residues;      // boxSequence
    QString comment;       // boxComment
    QString identity;      // boxIdentity
    bool stepping = false; // boxSelectText, boxUpButton, boxDownButton shown
    qint64 property = 0;   // propertyButton's tag
    qint64 commentFit = 0; // commentMatrix's row
    Color color;           // gEachBoxColor: BoxColor, else gBoxColor
    bool hasColor = false; // the box has its own BoxColor
};

// The box sheet without its window: the boxes under a click, shown one at a time, with their range,
// residues, comment, identity report, shape, comment placement and colour; the box can be moved to
// another row of its line block or deleted. Each change of the document is one undo step, and
// none is taken when nothing changes. The combo items are the block's rows themselves.
class BoxSheet {
public:
    explicit BoxSheet(MyView& view) : m_view(view) {}

    // showBoxWindow:boxs: the sheet opens on the first box (at least one).
    void showBoxWindow(const SequenceArray& rows, const BoxDicArray& boxes);
    bool isOpen() const { return m_gChar1 * m_gChar2 != 0; }

    // The sheet's fields.
    const SequenceArray& comboRows() const { return m_rows; }
    const BoxDicArray& gBoxsArray() const { return m_gBoxsArray; }
    qint64 gNum() const { return m_gNum; }
    qint64 gTag() const { return m_gTag; }
    qint64 gChar1() const { return m_gChar1; }
    qint64 gChar2() const { return m_gChar2; }
    BoxDicPtr shownBox() const;
    // _drawBoxWindow: what the sheet shows of box gNum.
    BoxSheetContents _drawBoxWindow();
    // _writeNumAndSeqs: the range and residue texts of gChar1..gChar2 on a row.
    void _writeNumAndSeqs(const Sequence& row, QString* range, QString* residues) const;

    // The actions; `comment` is the comment view's text at that moment.
    void nextButton(const QString& comment);
    void preButton(const QString& comment);
    void propertyButton(qint64 tag, const QString& comment);
    void commentFit(qint64 row);
    void boxColorChanged(const Color& color);
    // comboBoxSelectionDidChange: moves the box to the chosen row; false when it left the document
    // (no overlap) and the sheet has no box left to show.
    bool comboBoxSelectionDidChange(qint64 index);
    // deleteBox: false when no box remains (the sheet closes without storing the comment).
    bool deleteBox();
    // endBoxWindow: with a sender (return code 1) the comment is stored; the sheet's columns go to 0.
    void endBoxWindow(bool withSender, const QString& comment);

private:
    // Stores the comment into the shown box, as an undo step when it differs.
    void storeComment(const QString& comment);
    void step(qint64 by);
    void removeShown();
    // The index of the shown box's row among the combo items; -1 when it is none of them.
    qint64 _selectBoxSeqSelector() const;
    // Runs a change of the document as one undo step, taken only when `change` says it changed something.
    template <class F> void edit(F change);

    MyView& m_view;
    SequenceArray m_rows;
    BoxDicArray m_gBoxsArray;
    qint64 m_gNum = 0, m_gChar1 = 0, m_gChar2 = 0, m_gTag = 0;
};
