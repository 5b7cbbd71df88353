#pragma once

#include "model/FactorDic.h"

// A document of random residues, with trace data on the first traceRows rows.
FactorDic makeBenchDocument(int rows, int columns, int traceRows = 0, int samples = 12000, unsigned seed = 1);
