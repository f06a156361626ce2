/*
 * Swaps the view's hand cursor from an event filter that watches without consuming.
 */
#include "viewer/viewports/GrabHandCursor.h"

#include <QEvent>
#include <QWidget>

namespace velk {

void GrabHandCursor::install(QWidget& view) {
    view.setCursor(Qt::OpenHandCursor);
    // The view is the filter's parent and so deletes it.
    view.installEventFilter(new GrabHandCursor(&view));
}

bool GrabHandCursor::eventFilter(QObject* watched, QEvent* event) {
    // The cast relies on the filter sitting on a widget, as install() arranges.
    auto* view = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            view->setCursor(Qt::ClosedHandCursor);
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            view->setCursor(Qt::OpenHandCursor);
            break;
        default:
            break;
    }
    return false;
}

}  // namespace velk
