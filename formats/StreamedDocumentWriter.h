#pragma once

#include "model/FactorDic.h"

#include <QString>

#include <functional>

class QIODevice;

// Hands each row to put as it is made; false when the rows could not be made.
using RowStream = std::function<bool(const std::function<void(const SequencePtr&)>& put)>;

// The native document of dic whose gSequenceArray and gSuperSeqArray both hold the rowCount rows that rows
// makes (the bytes of writeFactorDic), written while they are made: each row's residues are let go once
// written, the row keeping its other fields, so that the rows are never all held. dic's own two arrays are
// not written. False, with *error set, when the rows fail, are not rowCount in number, or the device fails.
bool writeFactorDicStreamed(const FactorDic& dic, qint64 rowCount, const RowStream& rows, QIODevice* device,
                            QString* error);
