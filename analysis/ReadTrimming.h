#pragma once

#include "model/FactorDic.h"

#include <QByteArray>

#include <functional>

// Read trimming: for each end of every shown row, the end stretch in which ambiguity codes stand
// too densely, marked as a selection.
namespace ReadTrimming {

// giGap: the number of ambiguous codes that fails a window of W positions (0 or less: every window fails).
constexpr qint32 giGapOf(qint64 W) {
    return qint32(6 - (W - 5) / 5);
}

// _getDeleteRange: the count of residues to remove from the start of s, or -1 when no window passes.
qint32 _getDeleteRange(const QByteArray& s, qint64 W, qint32 giGap);

// What trim asks of its caller. deleteAllTrimedSequence is the no-window prompt for a row: true goes
// on with the next end, false stops trimming.
struct TrimCallbacks {
    std::function<bool(const SequencePtr&)> deleteAllTrimedSequence;
    std::function<void(double)> setMyProgressBar;
};

// trim: the trim ranges of every shown row, last row first, written into gSelectedDicArray (emptied
// first) with every shown row's name selection cleared. False when a prompt stopped it: then the
// selection array is empty.
bool trim(FactorDic& dic, qint64 W, const TrimCallbacks& callbacks = {});

} // namespace ReadTrimming

namespace ReadTrimming {
// Deletes the residues of every range of gSelectedDicArray (overlapping ranges of a row merged), the
// way a delete of the selections does: the rest of the row closes up, boxes and hits with an end in
// the deleted columns go, selections are clipped, numbers at or below 0 keep their residues. A row may
// be left without residues. The ranges leave the selection array.
void deleteTrimRanges(FactorDic& dic);
} // namespace ReadTrimming
