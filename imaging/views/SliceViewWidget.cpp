#include "imaging/views/SliceViewWidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <memory>

namespace velk::img {

SliceViewWidget::SliceViewWidget(const QString& name, QWidget* parent)
    : QWidget(parent), view_(new SliceView(this)) {
    setObjectName(name);
    view_->setObjectName(name);
    view_->setGeometry(rect());
}

void SliceViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
}

void SliceViewWidget::forward(QInputEvent* event) {
    // The render window covers this widget from its origin, so positions carry over unchanged.
    // It counts as taken when something on the render window (its interaction) took it.
    std::unique_ptr<QEvent> copy(event->clone());
    copy->setAccepted(true);
    QCoreApplication::sendEvent(view_, copy.get());
    event->setAccepted(copy->isAccepted());
}

void SliceViewWidget::mousePressEvent(QMouseEvent* event) {
    forward(event);
    if (event->isAccepted() && mouseGrabber() != this) {
        grabMouse();
    }
}

void SliceViewWidget::mouseMoveEvent(QMouseEvent* event) {
    forward(event);
}

void SliceViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    forward(event);
    if (event->buttons() == Qt::NoButton && mouseGrabber() == this) {
        releaseMouse();
    }
}

void SliceViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    forward(event);
}

void SliceViewWidget::wheelEvent(QWheelEvent* event) {
    forward(event);
}

}  // namespace velk::img
