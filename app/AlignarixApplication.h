#pragma once

#include <QApplication>

// The application object. Commands catch their own failed allocations (ui/CommandGuard.h); one
// that still reaches the event loop is caught here, so that it never ends the program.
class AlignarixApplication : public QApplication {
    Q_OBJECT
public:
    // Installs the web alignment sheet where the program links it.
    AlignarixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
