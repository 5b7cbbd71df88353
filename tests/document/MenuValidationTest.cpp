/*
 * Checks the static rules by which MyDocument enables menu commands, without building a document.
 * Each case pairs an action name with a MenuState, a plain snapshot of row counts, selection,
 * hits, windows and undo position, and states whether the command must be enabled. The snapshots
 * start from one helper and change only the fields a rule depends on, so a failing case points at
 * the rule. A second test covers the list lookup checkArray.
 */
#include "document/MyDocument.h"

#include <gtest/gtest.h>

namespace {
// Shown and total rows are equal, so nothing is hidden; every other field keeps its default, which
// the table expects to behave as DNA with no selection and no undo history.
MenuState dna(qint64 rows) {
    MenuState s;
    s.shownRows = rows;
    s.allRows = rows;
    return s;
}
} // namespace

// Cases mostly come in pairs, one on each side of a condition, such as alignment with one row and
// with two. When a rule changes, both sides need a look.
TEST(MenuValidation, EnablingTable) {
    struct Case {
        const char* what;
        // The action name is passed with its trailing colon, exactly as the validator receives it.
        const char* action;
        MenuState state;
        bool enabled;
    };
    MenuState amino = dna(3);
    amino.bioProperty = 1;
    // A copy of amino, so it keeps bioProperty 1 and differs only in the selection; aminoTwoSel
    // builds on it in the same way. Back-translation accepts exactly the first of the two.
    MenuState aminoOneSel = amino;
    aminoOneSel.selectionCount = 1;
    aminoOneSel.viewHasSelection = true;
    MenuState aminoTwoSel = aminoOneSel;
    aminoTwoSel.selectionCount = 2;
    // Value 3 must pass wherever plain DNA does in the table: alignment, primers and translation.
    MenuState circular = dna(2);
    circular.bioProperty = 3;
    MenuState other = dna(2);
    other.bioProperty = 2;
    MenuState selected = dna(2);
    selected.viewHasSelection = true;
    selected.selectionCount = 1;
    // Three rows in all with two shown leaves one hidden, which is what enables deleteInvSeq:.
    MenuState hidden = dna(2);
    hidden.allRows = 3;
    MenuState named = dna(2);
    named.nameSelected = true;
    MenuState hits = dna(1);
    hits.hasHits = true;
    MenuState trace = dna(1);
    trace.hasTraceRow = true;
    // One recorded state with the counter untouched is a document that was changed and never
    // undone: undo is possible, redo is not.
    MenuState afterChange = dna(1);
    afterChange.undoCount = 1;
    // The counter is a zero-based position in the history. At 0 of 2 there is nothing older to go
    // back to, but one newer state to redo.
    MenuState afterUndo = dna(1);
    afterUndo.undoCounter = 0;
    afterUndo.undoCount = 2;
    // Position 1 of 3 has a state on either side, so both undo and redo are enabled.
    MenuState middle = dna(1);
    middle.undoCounter = 1;
    middle.undoCount = 3;
    // Position 2 of 3 is the last one, undoCount - 1, so redo has nowhere to go.
    MenuState newest = dna(1);
    newest.undoCounter = 2;
    newest.undoCount = 3;
    MenuState sortbox = dna(1);
    sortbox.sortboxVisible = true;
    MenuState tiled = dna(1);
    tiled.traceWindowVisible = true;

    const Case cases[] = {
        {"one row: no alignment", "alignment:", dna(1), false},
        {"two rows: alignment", "alignment:", dna(2), true},
        {"circular DNA aligns", "alignment:", circular, true},
        {"amino acids do not align", "alignment:", amino, false},
        {"dot plot with one row", "dotBlot:", dna(1), true},
        {"dot plot with none", "dotBlot:", dna(0), false},
        {"scheme with one row", "schemeView:", dna(1), true},
        {"export needs a row", "saveOtherFormat:", dna(0), false},
        {"print always", "printDocument:", dna(0), true},
        {"plots always", "plots:", dna(0), true},
        {"ORF not for amino acids", "ORF:", amino, false},
        {"ORF for DNA", "ORF:", dna(1), true},
        {"reverse complement needs a selection", "revAndComp:", dna(2), false},
        {"reverse complement of a selection", "revAndComp:", selected, true},
        {"no reverse complement of amino acids", "revAndComp:", aminoOneSel, false},
        {"back-translation with one selection", "NtView:", aminoOneSel, true},
        {"back-translation with two", "NtView:", aminoTwoSel, false},
        {"back-translation of DNA", "NtView:", selected, false},
        {"molecular weight of amino acids", "molWeight:", amino, true},
        {"no molecular weight of other sequences", "molWeight:", other, false},
        {"primers of circular DNA", "degeneratePrimer:", circular, true},
        {"translation of circular DNA", "aminoView:", circular, true},
        {"palindrome filter not for other sequences", "palindromeMenu:", other, false},
        {"speech needs a selection", "showMySpeechWindow:", dna(1), false},
        {"speech of a selection", "showMySpeechWindow:", selected, true},
        {"delete needs a selected name", "deleteSequence:", dna(2), false},
        {"delete a selected name", "deleteSequence:", named, true},
        {"hidden rows can be deleted", "deleteInvSeq:", hidden, true},
        {"no hidden rows", "deleteInvSeq:", dna(2), false},
        {"next hit needs hits", "nextFound:", dna(1), false},
        {"next hit", "nextFound:", hits, true},
        {"trace view needs a trace row", "waveView:", dna(1), false},
        {"trace view", "waveView:", trace, true},
        {"consensus while the library sheet is closed", "addConsensus:", dna(1), true},
        {"no consensus while it is open", "addConsensus:", sortbox, false},
        {"tiling needs a companion window", "setViews:", dna(1), false},
        {"tiling with the trace window", "setViews:", tiled, true},
        {"fresh document: no undo", "myUndo:", dna(1), false},
        {"fresh document: no redo", "myRedo:", dna(1), false},
        {"after a change: undo", "myUndo:", afterChange, true},
        {"after a change: no redo", "myRedo:", afterChange, false},
        {"undone to the first: no undo", "myUndo:", afterUndo, false},
        {"undone to the first: redo", "myRedo:", afterUndo, true},
        {"in the middle: undo", "myUndo:", middle, true},
        {"in the middle: redo", "myRedo:", middle, true},
        {"at the newest: no redo", "myRedo:", newest, false},
        {"commands outside the table", "editLayout:", dna(0), true},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the loop reports the same source line for
        // every entry.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MyDocument::validateMenuItem(QString::fromLatin1(c.action), c.state), c.enabled);
    }
}

// An entry must match as a whole: "b" is not found although "bc" begins with it. An empty list
// contains nothing.
TEST(MenuValidation, CheckArrayContains) {
    EXPECT_TRUE(MyDocument::checkArray({"a", "bc"}, QStringLiteral("bc")));
    EXPECT_FALSE(MyDocument::checkArray({"a", "bc"}, QStringLiteral("b")));
    EXPECT_FALSE(MyDocument::checkArray({}, QStringLiteral("")));
}
