/*
 * Hands the pointer events of a view to its tool stack and keeps the render window as large as the
 * widget. The stack's answer becomes the event's accepted flag, which decides whether Qt offers
 * the event to the parent.
 */
#include "imaging/views/SliceViewWidget.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace velk::img {

SliceViewWidget::SliceViewWidget(const QString& name, QWidget* parent)
    : QWidget(parent), view_(new SliceView(this)) {
    setObjectName(name);
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
    view_->setObjectName(name);
    view_->setGeometry(rect());
    // The render window covers this widget from its origin, so positions are the same here.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SliceViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the render window, so its size has to follow by hand.
    view_->setGeometry(rect());
}

void SliceViewWidget::mousePressEvent(QMouseEvent* event) {
    event->setAccepted(tools_.press(*event));
}

void SliceViewWidget::mouseMoveEvent(QMouseEvent* event) {
    event->setAccepted(tools_.move(*event));
}

void SliceViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->setAccepted(tools_.release(*event));
}

void SliceViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this in place of the second press, so tools_.press() does not see that click,
    // though its release still arrives.
    event->setAccepted(tools_.doubleClick(*event));
}

void SliceViewWidget::wheelEvent(QWheelEvent* event) {
    event->setAccepted(tools_.wheel(*event));
}

}  // namespace velk::img
