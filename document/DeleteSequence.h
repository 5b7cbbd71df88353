#pragma once

#include "model/FactorDic.h"

// The cores of deleting rows, without the undo bracket and the redraw the command adds.
namespace DeleteSequence {

// One row out of the shown and the full row arrays, with its records (boxes, selections, hits).
void deleteSequenceRow(FactorDic& dic, const SequencePtr& row);

// deleteSequence: the shown rows whose names are selected, last to first. The count deleted.
qsizetype deleteSelectedSequences(FactorDic& dic);

} // namespace DeleteSequence
