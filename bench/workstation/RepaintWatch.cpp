/*
 * Times a repaint by making the deliveries itself: the application filter calls event() on the
 * receiver and reads the clock when that call returns. Paints sent during the window's
 * UpdateRequest fill the painted set, and the end of that pass then gives the completion time.
 * TimeRepaint resets the watch, gives the input and runs the event loop until that time is set.
 */
#include "RepaintWatch.h"

#include "EventLoopWait.h"

#include <QEvent>
#include <QWidget>

#include <stdexcept>

namespace velk::bench {

void RepaintWatch::expect(const std::vector<QWidget*>& widgets) {
    expected_.clear();
    for (QWidget* widget : widgets) expected_.insert(widget);
    painted_.clear();
    paintedAtNs_ = -1;
    completedAtNs_ = -1;
}

bool RepaintWatch::eventFilter(QObject* watched, QEvent* event) {
    // QObject::event is public, and virtual: the filter runs the delivery and times its end.
    if (event->type() == QEvent::UpdateRequest && watched == &window_ && !deliveringPass_) {
        deliveringPass_ = true;
        static_cast<QObject*>(&window_)->event(event);
        deliveringPass_ = false;
        if (allPainted() && completedAtNs_ < 0) completedAtNs_ = clock_.nsecsElapsed();
        return true;
    }
    if (event->type() != QEvent::Paint || deliveringPaint_ || !expected_.contains(watched))
        return false;
    deliveringPaint_ = true;
    watched->event(event);
    deliveringPaint_ = false;
    painted_.insert(watched);
    // Only the first moment at which the whole set is painted counts; later repaints leave both
    // times as they are until expect() resets them.
    if (allPainted() && paintedAtNs_ < 0) {
        paintedAtNs_ = clock_.nsecsElapsed();
        // A paint outside the window's pass (a repaint()) is on the screen when it ends.
        if (!deliveringPass_) completedAtNs_ = paintedAtNs_;
    }
    return true;
}

RepaintTime TimeRepaint(RepaintWatch& watch, const QElapsedTimer& clock,
                        const std::vector<QWidget*>& expected, const std::function<void()>& input) {
    // The reset comes before the input, so a repaint that the input makes synchronously is counted
    // too.
    watch.expect(expected);
    const qint64 start = clock.nsecsElapsed();
    input();
    if (!RunEventLoopUntil([&watch] { return watch.complete(); }, 10'000))
        throw std::runtime_error("the views were not repainted within 10 s");
    return {(watch.paintedAtNs() - start) / 1e6, (watch.completedAtNs() - start) / 1e6};
}

}  // namespace velk::bench
