// The open path, timed whole: a document file opened into its window (offscreen), laid out and
// shown, then closed.   open_bench FILE
#include "app/AlignarixApplication.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

// Opens one document, closes it again and prints the time of each stage with the peak memory to
// stderr. One timer is restarted between the stages: start-up ends once the controller exists,
// opening ends after a round of event processing, and the remainder is the closing. The settings
// location is fixed before main first asks for the standard defaults. The exit code is 2 for a
// wrong argument count and 1 when no window results.
int main(int argc, char** argv) {
    if (argc != 2) return std::fprintf(stderr, "usage: open_bench FILE\n"), 2;
    // Qt reads this variable when the application object is constructed, so it must be set
    // earlier. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer timer;
    timer.start();
    AlignarixApplication app(argc, argv);
    // Settings of its own, so that the user's recent documents are left alone.
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("AlignarixBench"));
    // Alerts go to stderr and are answered with 0 at once, so the run does not wait for a user.
    setAlertHook([](const AlertRequest& r) {
        std::fprintf(stderr, "alert: %s %s\n", qPrintable(r.message), qPrintable(r.detail));
        return 0;
    });
    MyDocument::initialize(UserDefaults::standard());
    DocumentController controller(UserDefaults::standard());
    const qint64 startMs = timer.restart();
    MyDocumentWindow* w = controller.openDocument(QString::fromLocal8Bit(argv[1]));
    if (!w) return 1;
    // Lets the events queued by the opening be handled, so that they count as part of it.
    QCoreApplication::processEvents();
    const qint64 openMs = timer.restart();
    // Read now, because the window may no longer exist after the close.
    const size_t rows = w->document()->factorDic().gSequenceArray.size();
    w->close();
    // No event loop runs here, so deletions that were put off until later have to be delivered by
    // hand to fall within the closing time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::fprintf(stderr, "%zu rows: start-up %lld ms, open to a shown window %lld ms, close %lld ms, peak %ld KiB\n",
                 rows, startMs, openMs, qint64(timer.elapsed()), u.ru_maxrss);
    return 0;
}
