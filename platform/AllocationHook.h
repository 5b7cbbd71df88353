#pragma once

#include <QtGlobal>

// Where an allocation grows with the document (a row's residues), the program asks first; a test
// can make the next such allocation of at least a size fail, as a full memory would.
void failNextAllocationOf(qint64 bytes); // 0: none
// Throws std::bad_alloc when a test asked for an allocation this large to fail.
void allocationWillOccur(qint64 bytes);
