#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace velk::bench {

// Runs the event loop until done() holds or ms milliseconds have passed, and tells whether
// done() held. Between events it sleeps in the loop, as the application's own loop does: a
// loop that polled instead would keep a core busy beside the work being timed.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    QTimer deadline;  // wakes the last wait
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Keeps the event loop running for ms milliseconds.
inline void WaitMs(int ms) {
    RunEventLoopUntil([] { return false; }, ms);
}

}  // namespace velk::bench
