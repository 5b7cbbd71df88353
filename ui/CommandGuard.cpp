/*
 * Runs a command and hands a failed allocation inside it to one replaceable handler; other
 * exceptions pass through, and an unset handler is skipped.
 */
#include "ui/CommandGuard.h"

#include <new>

namespace {
std::function<void()>& handler() {
    static std::function<void()> h;
    return h;
}
} // namespace

void setOutOfMemoryHandler(std::function<void()> h) {
    handler() = std::move(h);
}

void runCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::bad_alloc&) {
        commandRanOutOfMemory();
    }
}

void commandRanOutOfMemory() {
    if (handler()) handler()();
}
