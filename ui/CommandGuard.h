#pragma once

#include <functional>

// A command runs inside runCommand: an allocation that fails in it ends that command, not the
// program, before the failure unwinds through the toolkit's frames. The handler (the document
// controller's) takes the change under way back and says why.
void setOutOfMemoryHandler(std::function<void()> handler);
void runCommand(const std::function<void()>& command);
// What runCommand does after a failed allocation; the application's last net calls it too.
void commandRanOutOfMemory();
