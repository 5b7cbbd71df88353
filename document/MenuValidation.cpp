/*
 * Decides which menu commands are enabled. menuState reduces the document's rows, hits, selection
 * and undo history to plain values, and validateMenuItem answers from those values and the action
 * name alone. menuState does not set sortboxVisible, translationWindowVisible or
 * traceWindowVisible, so its caller has to supply them.
 */
#include "document/MyDocument.h"

#include "document/SnapshotUndo.h"

#include <algorithm>

MenuState MyDocument::menuState() const {
    const FactorDic& d = factorDic();
    MenuState s;
    s.shownRows = qint64(d.gSequenceArray.size());
    s.allRows = qint64(d.gSuperSeqArray.size());
    s.bioProperty = d.gBioProperty;
    s.undoCounter = m_undo->gUndoCounter();
    s.undoCount = m_undo->count();
    s.hasHits = !d.gFindDicArrayF.empty() || !d.gFindDicArrayR.empty();
    s.selectionCount = qint64(d.gSelectedDicArray.size());
    s.viewHasSelection = !d.gSelectedDicArray.empty();
    // One pass over the rows for both, ended as soon as both are known. The rows lie apart in memory, so
    // the ones a few steps ahead are fetched while these are read.
    const std::vector<SequencePtr>& rows = d.gSequenceArray;
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + kAhead < rows.size()) rows[i + kAhead]->prefetchFlags();
        const Sequence& r = *rows[i];
        s.nameSelected = s.nameSelected || r.bNameSelected();
        s.hasTraceRow = s.hasTraceRow || r.hasTrace();
        if (s.nameSelected && s.hasTraceRow) break;
    }
    return s;
}

bool MyDocument::validateMenuItem(const QString& action, const MenuState& s) {
    const bool nucleotide = s.bioProperty == 0 || s.bioProperty == 3;
    const QByteArray a = action.toLatin1();
    if (a == "saveOtherFormat:" || a == "schemeView:" || a == "dotBlot:") return s.shownRows >= 1;
    if (a == "printDocument:" || a == "plots:") return true;
    // With 3 entries, counter 1 allows undo and redo and counter 2 only undo. Counter 0 allows
    // only redo, and a negative counter only undo.
    if (a == "myUndo:") return s.undoCounter != 0 && s.undoCount > 0;
    if (a == "myRedo:") return s.undoCounter >= 0 && s.undoCounter < s.undoCount - 1;
    if (a == "nextFound:") return s.hasHits;
    if (a == "addConsensus:") return !s.sortboxVisible;
    if (a == "deleteSequence:") return s.nameSelected;
    // Fewer shown rows than held ones means that some rows are hidden.
    if (a == "deleteInvSeq:") return s.shownRows < s.allRows;
    if (a == "showMySpeechWindow:") return s.viewHasSelection;
    if (a == "alignment:") return s.shownRows >= 2 && nucleotide;
    if (a == "revAndComp:") return s.viewHasSelection && nucleotide;
    if (a == "molWeight:" || a == "degeneratePrimer:")
        return s.bioProperty == 0 || s.bioProperty == 1 || s.bioProperty == 3;
    if (a == "ORF:" || a == "aminoView:" || a == "palindromeMenu:") return nucleotide;
    if (a == "NtView:") return s.bioProperty == 1 && s.selectionCount == 1;
    if (a == "waveView:") return s.hasTraceRow;
    if (a == "setViews:") return s.translationWindowVisible || s.traceWindowVisible;
    // An action that is not listed stays enabled, so a command with a condition of its own needs a
    // line above.
    return true;
}
