#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The GUI thread's longest stall: a 10 ms timer notes the largest gap between its ticks.
class GuiStallMeter : public QObject {
public:
    explicit GuiStallMeter(QObject* parent = nullptr);

    void start();
    void stop();
    // The largest gap between two ticks, in milliseconds (a tick on time gives about 10).
    double longestGapMs() const { return longestGapNs_ / 1e6; }

private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTickNs_ = 0;
    qint64 longestGapNs_ = 0;
};
