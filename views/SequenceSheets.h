#pragma once

#include "library/Sortbox.h"
#include "views/MyView.h"
#include "views/MyViewClipboard.h"

#include <QString>

#include <functional>
#include <optional>

// The document's operations on whole rows, without their sheets: insert, rename, delete the
// selected or the hidden rows, renumber, and the sequence-selection sheet over the item library.
// Each change is one undo step. Failures come back as alert keys (the texts: sequenceSheetText).
class SequenceSheets {
public:
    SequenceSheets(MyView& view, MyViewClipboard& clipboard) : m_view(view), m_clipboard(clipboard) {}

    // ---- insert ----
    struct InsertFilters {
        bool bIgnoreSpace = true, bIgnoreNumber = true, bIgnoreReturn = true, bIgnoreCReturn = true, bIgnoreTab = true;
        qint64 bioProperty = 0; // the residues of this kind of document are kept
        static InsertFilters of(const FactorDic& d);
    };
    // The residues of the typed text after the filters; none when a character that is no residue is left.
    static std::optional<QByteArray> filterInsertText(const QString& text, const InsertFilters& filters);
    // sheetDidEnd: a new row at the end, with the clipboard's boxes when they belong to its text. An empty
    // name inserts nothing and says nothing; text that is no residues gives "insertNotResidues".
    QString insertSequence(const QString& name, const QString& text, const InsertFilters& filters);

    // ---- rename ----
    // Blanks at the end go, then every CR and LF; an empty field keeps the old name.
    static QString renamedName(const QString& typed, const QString& old);
    void nameInput(const SequencePtr& row, const QString& typed);

    // ---- delete ----
    // deleteSequence: the shown rows whose names are selected, with their records. False when none.
    bool deleteSequence();
    // The one-row core: the row and its records leave the document (inside an open undo step).
    static void deleteRow(FactorDic& d, MyViewRecords& records, const SequencePtr& row);
    // deleteInvSeq: every hidden row; returns how many went.
    qint64 deleteInvSeq();

    // ---- renumber ----
    // The number the row shows at a column (the ResidueNumber rule).
    qint64 currentNumber(const Sequence& row, qint64 column) const;
    // A whole number within +-2^31; false for anything else.
    static bool parseNumber(const QString& text, qint64* out);
    // numSetSheetDidEnd with OK: one row (cur as typed) or, with no row, every shown row at the column.
    // Returns "numberNotWhole" or "numberOutOfRange" (nothing changed), else empty.
    QString numSet(const SequencePtr& row, qint64 column, const QString& startText, const QString& endText);

    // ---- the sequence-selection sheet ----
    // selectSequence: the library in mode 2 with one item per row; every row hidden while it is open.
    void openSelection(Sortbox& box);
    bool selectionOpen() const { return m_selection.has_value(); }
    // OK: the rows of the current group that say "YES" are shown in its order, with their names; the
    // library's root is stored with the group. One undo step from the state before the sheet.
    void applySelection(Sortbox& box, std::optional<qsizetype> selectedGroupRow);
    // Cancel: the document exactly as before the sheet, the undo list untouched.
    void cancelSelection();

    std::function<void()> waveDataWasEdited; // QDWaveDataWasEdited

private:
    FactorDic& dic() { return m_view.factorDic(); }
    MyView& m_view;
    MyViewClipboard& m_clipboard;
    std::optional<FactorDic> m_selection; // the document before the selection sheet
};

QString sequenceSheetText(const QString& key);
