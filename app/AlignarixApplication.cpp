/*
 * Turns a std::bad_alloc that escapes an event handler into a report and a false result, and
 * installs the web alignment sheet at construction in builds with ALIGNARIX_WEBENGINE.
 */
#include "app/AlignarixApplication.h"

#include "ui/CommandGuard.h"
#ifdef ALIGNARIX_WEBENGINE
#include "ui/web/WebAlignmentSheet.h"
#endif

#include <new>

AlignarixApplication::AlignarixApplication(int& argc, char** argv) : QApplication(argc, argv) {
#ifdef ALIGNARIX_WEBENGINE
    WebAlignmentSheet::install();
#endif
}

bool AlignarixApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        commandRanOutOfMemory();
        return false;
    }
}
