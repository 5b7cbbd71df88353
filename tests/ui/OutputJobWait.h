#pragma once

#include "ui/AlignmentOutputJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace alxtest {

// Takes events until the print or picture on its worker has ended and its end is handled (20 s at most).
inline bool waitForOutput(const AlignmentOutputJob* job) {
    QElapsedTimer clock;
    clock.start();
    while (job->isRunning() && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return !job->isRunning();
}

} // namespace alxtest
