/*
 * Wraps another tool: events are forwarded to it, and a press it consumes swaps the view's cursor
 * until the same button comes up.
 */
#include "viewer/tools/HeldCursorTool.h"

#include <QMouseEvent>

#include <utility>

namespace velk {

HeldCursorTool::HeldCursorTool(std::shared_ptr<img::ViewTool> wrapped, QWidget& view, QCursor held)
    : wrapped_(std::move(wrapped)), view_(&view), held_(std::move(held)) {}

bool HeldCursorTool::press(const QMouseEvent& event) {
    const bool consumed = wrapped_->press(event);
    // Only the first consumed press takes hold; a second button pressed meanwhile would otherwise
    // save the held cursor as the former one.
    if (consumed && heldButton_ == Qt::NoButton && view_) {
        heldButton_ = event.button();
        // An inherited cursor is not saved, since setting it back would pin a copy and cut the
        // view off from its parent's.
        former_ =
            view_->testAttribute(Qt::WA_SetCursor) ? std::optional(view_->cursor()) : std::nullopt;
        view_->setCursor(held_);
    }
    return consumed;
}

bool HeldCursorTool::move(const QMouseEvent& event) {
    return wrapped_->move(event);
}

bool HeldCursorTool::release(const QMouseEvent& event) {
    const bool consumed = wrapped_->release(event);
    if (event.button() == heldButton_) {
        heldButton_ = Qt::NoButton;
        if (view_ && former_) {
            view_->setCursor(*former_);
        } else if (view_) {
            view_->unsetCursor();
        }
    }
    return consumed;
}

bool HeldCursorTool::wheel(const QWheelEvent& event) {
    return wrapped_->wheel(event);
}

bool HeldCursorTool::doubleClick(const QMouseEvent& event) {
    return wrapped_->doubleClick(event);
}

}  // namespace velk
