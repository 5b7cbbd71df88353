#pragma once

#include "model/FactorDic.h"

#include <QString>

#include <functional>

// Reverse complement of residue ranges in place, with their traces and the records inside them.
namespace ReverseComplement {

// _revComWaveCore:range: the four channels and the peak positions of residues loc..loc+len-1 mirrored
// within their sample interval (A with T, C with G). Peaks out of order or past the last sample are
// clamped to the samples; nothing is read outside the arrays.
void _revComWaveCore(Sequence& s, qint64 loc, qint64 len);

// The questions of a part-row reverse complement, by message key ("RevComChange", "WaveDataChange"):
// true for OK. Unset: OK.
using Question = std::function<bool(const QString& key)>;

// _revComWave:range: the range's residues (and, for a whole row or after the questions, its traces)
// reverse-complemented; a whole row also negates its direction. False when a question was cancelled.
bool _revComWave(Sequence& s, qint64 loc, qint64 len, const Question& ask = {});

// Where a whole circular row runs across the origin: the layout's first column and last column.
struct Frame {
    bool circular = false; // gBioProperty 3
    qint64 gFrontLenMin = 0;
    qint64 gSeqLenMax = 0;
};
Frame frameOf(const FactorDic& dic);

// _makeDicCompCore:array:extract: the row's records in the range columns a..b mirrored (shapes,
// arrows and directions reversed); records across a border of the range are removed. With extract
// the mirrored records leave the array and are returned.
BoxDicArray _makeDicCompCore(const SelectionDic& range, BoxDicArray& array, bool extract, const Frame& frame);
FindDicArray _makeDicCompCore(const SelectionDic& range, FindDicArray& array, bool extract, const Frame& frame);
// _makeDicComp: boxes mirrored in place, hits mirrored into the other strand's list.
void _makeDicComp(BoxDicArray& boxes, FindDicArray& forward, FindDicArray& complementary, const SelectionDic& range,
                  const Frame& frame);

// The residue range of a selection, clipped to its row's residues; false for a name selection or a
// range with no residue of its row.
bool residueRange(const SelectionDic& selection, qint64* location, qint64* length);

// revAndComp: each selected range of the list in order; stops at a cancelled question. willChange
// runs once, before the first change. True when something changed.
bool revAndComp(FactorDic& dic, const SelectionDicArray& selections, const Question& ask = {},
                const std::function<void()>& willChange = {});

} // namespace ReverseComplement
