/*
 * Measures how late the event loop runs a repeating timer, whose ticks share one clock and the
 * last tick's time.
 */
#include "GuiStallMeter.h"

#include <algorithm>

GuiStallMeter::GuiStallMeter(QObject* parent) : QObject(parent) {
    timer_.setInterval(10);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &GuiStallMeter::tick);
}

void GuiStallMeter::start() {
    longestGapNs_ = 0;
    clock_.start();
    lastTickNs_ = clock_.nsecsElapsed();
    timer_.start();
}

void GuiStallMeter::stop() {
    // Counts the gap still open, so a stall reaching up to the stop shows.
    tick();
    timer_.stop();
}

void GuiStallMeter::tick() {
    const qint64 now = clock_.nsecsElapsed();
    longestGapNs_ = std::max(longestGapNs_, now - lastTickNs_);
    lastTickNs_ = now;
}
