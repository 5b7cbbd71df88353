#pragma once

#include <QApplication>

#include <functional>

// The application object. An allocation that fails inside a command ends the command, not the
// program: the handler takes the command back and says so, and the event loop goes on.
class AlignarixApplication : public QApplication {
    Q_OBJECT
public:
    AlignarixApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setOutOfMemoryHandler(std::function<void()> handler) { m_outOfMemory = std::move(handler); }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::function<void()> m_outOfMemory;
};
