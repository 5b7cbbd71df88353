#pragma once

#include "document/ReplacePlan.h"

class MyView;
class MyViewClipboard;

// The follow-ups of a find that edit the rows, made through the alignment view's editing so that every
// record stays on its residues. They run inside the find's undo step; the caller ends it.
namespace FindEngine {

// _replace:to: over both strands: the plan's edits, each row from its last hit to its first, through the
// paste core. Overlapped hits leave the hit arrays; each replaced hit is recorded again over its new text
// (a hit replaced by nothing is gone); both arrays end sorted by charNo. Answers how many were replaced.
qint64 _replace(MyView& view, MyViewClipboard& clipboard, const ReplacePlan& plan);

} // namespace FindEngine
