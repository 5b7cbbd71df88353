#pragma once

#include <QApplication>

// The application object. Commands catch their own failed allocations (ui/CommandGuard.h); one
// that still reaches the event loop is caught here, so that it never ends the program.
class AlignarixApplication : public QApplication {
    Q_OBJECT
public:
    AlignarixApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
