#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

namespace velk::test {

// Waits until the event loop has handled what was queued before the call, zero-delay timers
// included: a marker queued the same way runs after them. A test that must see something not
// happen (a second signal, a late refresh) knows from the marker that it had its chance.
inline bool RunQueuedWork(int timeoutMs = 10000) {
    // Destroyed on the way out, so that a marker left behind by a failed wait is dropped.
    QObject context;
    bool reached = false;
    QTimer::singleShot(0, &context, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; }, timeoutMs);
}

}  // namespace velk::test
