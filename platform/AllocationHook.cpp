/*
 * One function sets a shared size limit; the other checks each request against it.
 */
#include "platform/AllocationHook.h"

#include <atomic>
#include <new>

namespace {
std::atomic<qint64> failAtLeast{0};
}

void failNextAllocationOf(qint64 bytes) {
    failAtLeast = bytes;
}

void allocationWillOccur(qint64 bytes) {
    const qint64 limit = failAtLeast.load(std::memory_order_relaxed);
    if (limit <= 0 || bytes < limit) return;
    // Cleared before the throw, so later requests pass.
    failAtLeast = 0;
    throw std::bad_alloc();
}
