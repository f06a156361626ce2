#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace velk::test {

// The GUI thread's longest stall: a 10 ms timer notes the largest gap between its ticks. A wait
// inside a nested event loop keeps ticking, so the ticks also note the deepest loop they ran in.
class GuiStallMeter : public QObject {
public:
    explicit GuiStallMeter(QObject* parent = nullptr) : QObject(parent) {
        timer_.setInterval(10);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    void start() {
        longestGapNs_ = 0;
        deepestLoopLevel_ = 0;
        clock_.start();
        lastTickNs_ = clock_.nsecsElapsed();
        timer_.start();
    }
    // The gap up to now counts too.
    void stop() {
        tick();
        timer_.stop();
    }

    // The largest gap between two ticks, in milliseconds (a tick on time gives about 10).
    double longestGapMs() const { return longestGapNs_ / 1e6; }
    // How deep in nested event loops a tick ran: 0 when the thread never waited in one.
    int deepestLoopLevel() const { return deepestLoopLevel_; }
    // Milliseconds since start().
    qint64 elapsedMs() const { return clock_.elapsed(); }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        longestGapNs_ = std::max(longestGapNs_, now - lastTickNs_);
        lastTickNs_ = now;
        deepestLoopLevel_ = std::max(deepestLoopLevel_, QThread::currentThread()->loopLevel());
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTickNs_ = 0;
    qint64 longestGapNs_ = 0;
    int deepestLoopLevel_ = 0;
};

}  // namespace velk::test
