#include "app/AlignarixApplication.h"

#include "ui/CommandGuard.h"

#include <new>

bool AlignarixApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        commandRanOutOfMemory();
        return false;
    }
}
