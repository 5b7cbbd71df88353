#pragma once

#include "document/FindEngine.h"
#include "document/ReplacePlan.h"

class MyView;
class MyViewClipboard;
class MyViewKeyboard;

// The follow-ups of a find that edit the rows, made through the alignment view's editing so that every
// record stays on its residues. They run inside the find's undo step; the caller ends it.
namespace FindEngine {

// _replace:to: over both strands with the rows that runReplace made of the plan: each row takes its new
// residues, peaks and start number at once and its records go through the edits' columns in one pass, as
// the paste core would leave them edit by edit. Overlapped hits leave the hit arrays; each replaced hit is
// recorded again over its new text (a hit replaced by nothing is gone); both arrays end sorted by charNo.
// Answers how many were replaced, or -1 (nothing changed) when a row changed since the plan was made.
qint64 _replace(MyView& view, const ReplacePlan& plan, const std::vector<RowReplaced>& rows);

// _trimOuter:and:deleteSearchTerm:trim: with trim on: each row's leading columns deleted with the view's
// shift flag on (the kept residues keep their columns), then its trailing columns with it off, through the
// keyboard's deleteCore. Closes the find's undo step. Answers how many rows were trimmed.
qint64 _trimOuter(MyView& view, MyViewKeyboard& keyboard, const std::vector<TrimEdit>& edits);

} // namespace FindEngine
