#pragma once

#include "model/FactorDic.h"

#include <QString>

// A circular document for the plasmid map: `rings` rows of `length` residues and `boxes` boxes of
// every shape, spread over the rows, each with a 12-character comment.
FactorDic makeMapDocument(int rings, int length, int boxes, unsigned seed = 19);
// The boxes as tab-separated text: row index, first and last residue, Property, comment.
QByteArray boxesAsTsv(const FactorDic& dic);
// Reads such text into boxes of the rows of dic; false on a malformed line or a row out of range.
bool addBoxesFromTsv(const QByteArray& tsv, FactorDic& dic, QString* error);
// The same features as an EMBOSS cirdna input file (one group per row).
QByteArray boxesAsCirdna(const FactorDic& dic);
