#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <functional>

namespace velk::bench {

// Runs the event loop until done() holds or ms milliseconds have passed, and tells whether
// done() held. Between events it sleeps in the loop, as the application's own loop does: a
// loop that polled instead would keep a core busy beside the work being timed.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int ms) {
    // Ends the last wait; a coarse timer could fire a little early and leave the loop asleep.
    QTimer deadline;
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done() && deadline.isActive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Keeps the event loop running for ms milliseconds.
inline void WaitMs(int ms) {
    RunEventLoopUntil([] { return false; }, ms);
}

}  // namespace velk::bench
