/*
 * Turns the mouse events of a view into drags and slice steps. A press picks the drag that belongs
 * to its button, moves feed that drag the distance since the last event, and releasing the same
 * button ends it. While drag_ is null no gesture runs, and moves and releases are declined. The
 * wheel works apart from the drags and keeps its own remainder.
 */
#include "imaging/views/SchemeTool.h"

#include "imaging/views/LevelWindowDrag.h"
#include "imaging/views/ScrollDrag.h"
#include "imaging/views/SliceSteps.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace velk::img {

namespace {

std::unique_ptr<ViewDrag> leftDragOf(InteractionScheme scheme, SliceView& view, CameraLink& cameras,
                                     LevelWindowManager& levelWindows) {
    switch (scheme) {
        case InteractionScheme::LevelWindow:
            return std::make_unique<LevelWindowDrag>(levelWindows);
        case InteractionScheme::Pan:
            return std::make_unique<PanDrag>(view, cameras);
        case InteractionScheme::Scroll:
            return std::make_unique<ScrollDrag>(view);
        case InteractionScheme::Zoom:
            return std::make_unique<ZoomDrag>(view, cameras);
        case InteractionScheme::Base:
            break;
    }
    // Null leaves the left button without a drag, so press() returns false for it and does not
    // take the event.
    return nullptr;
}

}  // namespace

SchemeTool::SchemeTool(InteractionScheme scheme, SliceView& view, CameraLink& cameras,
                       LevelWindowManager& levelWindows)
    : scheme_(scheme),
      view_(view),
      middleDrag_(view, cameras),
      rightDrag_(view, cameras),
      leftDrag_(leftDragOf(scheme, view, cameras, levelWindows)) {}

ViewDrag* SchemeTool::dragFor(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return leftDrag_.get();
        case Qt::MiddleButton:
            return &middleDrag_;
        case Qt::RightButton:
            return &rightDrag_;
        default:
            return nullptr;
    }
}

bool SchemeTool::press(const QMouseEvent& event) {
    // Further buttons pressed during a drag are taken and change nothing.
    if (drag_ != nullptr) {
        return true;
    }
    drag_ = dragFor(event.button());
    if (drag_ == nullptr) {
        return false;
    }
    // Remembered so that release() can tell the button that started the drag from others pressed
    // meanwhile.
    dragButton_ = event.button();
    lastPosition_ = event.position();
    drag_->begin(event.position());
    return true;
}

bool SchemeTool::move(const QMouseEvent& event) {
    if (drag_ == nullptr) {
        return false;
    }
    // Measured from the last event, not from the press, so the deltas of one drag add up to its
    // whole path.
    const QPointF delta = event.position() - lastPosition_;
    lastPosition_ = event.position();
    drag_->move(delta);
    return true;
}

bool SchemeTool::release(const QMouseEvent& event) {
    if (drag_ == nullptr) {
        return false;
    }
    // Other buttons released during a drag leave it running.
    if (event.button() == dragButton_) {
        // Only the pointer is cleared: the drag object stays, and the next press of its button
        // calls begin() on it again.
        drag_ = nullptr;
        dragButton_ = Qt::NoButton;
    }
    return true;
}

bool SchemeTool::wheel(const QWheelEvent& event) {
    const int units = event.angleDelta().y();
    if (units == 0) {
        return false;
    }
    // High-resolution wheels send parts of a notch; the parts add up to whole slices.
    wheelRemainder_ += units;
    // The division truncates towards zero and the remainder keeps its sign: three events of 50
    // reach 150, giving one step with 30 left over, and -150 gives -1 and -30.
    const int steps = wheelRemainder_ / kWheelUnitsPerSlice;
    wheelRemainder_ -= steps * kWheelUnitsPerSlice;
    stepSlices(view_, steps);
    return true;
}

}  // namespace velk::img
