/*
 * Takes over paints of slice views that hold an image, and reads the clock once three different
 * views have painted; repeats of one view count once.
 */
#include "FirstMprFrame.h"

#include <QEvent>

#include "imaging/views/SliceView.h"

bool FirstMprFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || delivering_ || completedAtNs_ >= 0) return false;
    auto* view = qobject_cast<velk::img::SliceView*>(watched);
    if (!view || !view->renderer().imageNode()) return false;
    // Paints that arrive during this delivery pass through unfiltered.
    delivering_ = true;
    static_cast<QObject*>(view)->event(event);  // QObject::event is public, and virtual
    delivering_ = false;
    painted_.insert(view);
    if (painted_.size() == 3) completedAtNs_ = clock_.nsecsElapsed();
    return true;
}
