#pragma once

#include "views/MyView.h"
#include "views/MyViewKeyboard.h"
#include "views/Pasteboard.h"

// Cut, copy and paste with the boxes inside the copied residues; select all; case; font.
// Each command that changes the document is one undo step.
class MyViewClipboard {
public:
    // The keyboard's paste core and delete do the editing.
    MyViewClipboard(MyView& view, MyViewKeyboard& keyboard, Pasteboard& pasteboard)
        : m_view(view), m_keyboard(keyboard), m_pasteboard(pasteboard) {}

    // copy: the last selection's residues and the boxes wholly inside them. False when there
    // is no range to copy.
    bool copy();
    // cut: copy, then delete the selections. False when nothing was copied.
    bool cut();
    // paste: at the cursor, or over every selection. withSender false inserts gPasteString and
    // brings no boxes. Answers the alert to show, or an empty key.
    QString paste(bool withSender);
    // pasteCore:sender: replaces one range by the text, inside an undo step the caller opened
    // (find and replace); false when nothing was replaced.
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

    // The text as it would be pasted into a document of the sequence type: line breaks, blanks and tabs left
    // out, and the header lines of text that is FASTA (its first line starts with ">"); none when it holds
    // other characters that are no residues there (isResidueOf).
    static std::optional<QByteArray> residuesOfText(const QString& text, qint64 bioProperty);

private:
    void changeCase(bool upper);
    // The text a paste inserts; none when there is nothing to paste.
    std::optional<QByteArray> pasteText(bool withSender) const;

    MyView& m_view;
    MyViewKeyboard& m_keyboard;
    Pasteboard& m_pasteboard;
};
