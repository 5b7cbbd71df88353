#pragma once

#include "views/MyView.h"
#include "views/Pasteboard.h"

// Cut, copy and paste with the boxes inside the copied residues; select all; case; font.
// Each command that changes the document is one undo step.
class MyViewClipboard {
public:
    MyViewClipboard(MyView& view, Pasteboard& pasteboard) : m_view(view), m_pasteboard(pasteboard) {}

    // copy: the last selection's residues and the boxes wholly inside them. False when there
    // is no range to copy.
    bool copy();
    // paste: at the cursor, or over every selection. withSender false inserts gPasteString and
    // brings no boxes. Answers the alert to show, or an empty key.
    QString paste(bool withSender);
    // pasteCore:sender: replaces one range by the text; false when nothing was replaced.
    bool pasteCore(SelectionDic& range, bool withSender);
    // addPastedBoxsAt:sequence: the clipboard's boxes onto a row, moved by `offset` columns.
    void addPastedBoxsAt(qint64 offset, const SequencePtr& row);
    void writeStringToPasteboard();
    std::optional<QString> readStringFromPasteboard() const { return m_pasteboard.string(); }

    // selectAll: the whole row at the cursor (or of the last selection).
    bool selectAll();
    // AllselectAll: every shown row whole.
    void AllselectAll();
    void upperCase() { changeCase(true); }
    void lowerCase() { changeCase(false); }
    // changeFont: the new font, with line height and column width scaled to it.
    void changeFont(const Font& font);

    // The text as it would be pasted: line breaks left out; empty when it holds other
    // characters that are no residues.
    static std::optional<QByteArray> residuesOfText(const QString& text);

    // Whether caps lock asks for the right-locked edit; set by the key handling.
    void setRightLockedSlide(std::function<void(SelectionDic&, qint64 delta)> slide) {
        m_rightLocked = std::move(slide);
    }

private:
    void changeCase(bool upper);
    void willChange();
    void hadChanged();
    QByteArray pasteText(bool withSender, bool* ok) const;

    MyView& m_view;
    Pasteboard& m_pasteboard;
    std::function<void(SelectionDic&, qint64)> m_rightLocked;
    mutable QByteArray m_text; // the text of the paste under way
};
