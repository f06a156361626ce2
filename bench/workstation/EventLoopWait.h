#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace velk::bench {

// Keeps the event loop running for ms milliseconds.
inline void WaitMs(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace velk::bench
