/*
 * Filters the mouse events of the registered views and turns them into camera, slice and
 * level-window changes. A press picks a drag kind and stores its button, view and start position;
 * each move then applies the step since the previous move, until that same button is released. One
 * drag runs at a time, and its state is shared by all the views. Wheel events go a separate way
 * with their own remainder, so they also work during a drag.
 */
#include "imaging/views/InteractionController.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velk::img {

namespace {

constexpr int kWheelUnitsPerSlice = 120;

}  // namespace

InteractionController::InteractionController(LevelWindowManager& levelWindows, QObject* parent)
    : QObject(parent), levelWindows_(levelWindows) {}

void InteractionController::addView(SliceView* view) {
    // A second registration is refused because the list is walked for each pan and zoom, and a
    // view listed twice would move twice.
    if (view == nullptr || std::find(views_.begin(), views_.end(), view) != views_.end()) {
        return;
    }
    views_.emplace_back(view);
    view->installEventFilter(this);
}

InteractionController::Drag InteractionController::dragFor(Qt::MouseButton button) const {
    switch (button) {
        case Qt::MiddleButton:
            return Drag::Pan;
        case Qt::RightButton:
            return Drag::Zoom;
        case Qt::LeftButton:
            switch (scheme_) {
                case InteractionScheme::LevelWindow:
                    return Drag::LevelWindow;
                case InteractionScheme::Pan:
                    return Drag::Pan;
                case InteractionScheme::Scroll:
                    return Drag::Scroll;
                case InteractionScheme::Zoom:
                    return Drag::Zoom;
                case InteractionScheme::Base:
                    return Drag::None;
            }
            return Drag::None;
        default:
            return Drag::None;
    }
}

bool InteractionController::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<SliceView*>(watched);
    // Events of other objects pass through untouched. Returning true further down consumes an
    // event, so the view's own handlers don't see it.
    if (view == nullptr || std::find(views_.begin(), views_.end(), view) == views_.end()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            return press(view, static_cast<const QMouseEvent&>(*event));
        case QEvent::MouseMove:
            // Moves without a drag, or over a view other than the pressed one, are left to the
            // widget.
            if (drag_ == Drag::None || view != dragView_) {
                return false;
            }
            move(static_cast<const QMouseEvent&>(*event));
            return true;
        case QEvent::MouseButtonRelease:
            if (drag_ == Drag::None) {
                return false;
            }
            // Other buttons released during a drag leave it running.
            if (static_cast<const QMouseEvent&>(*event).button() == dragButton_) {
                drag_ = Drag::None;
                dragButton_ = Qt::NoButton;
                dragView_ = nullptr;
            }
            return true;
        case QEvent::Wheel:
            return wheel(view, static_cast<const QWheelEvent&>(*event));
        default:
            return false;
    }
}

bool InteractionController::press(SliceView* view, const QMouseEvent& event) {
    // A further button pressed during a drag is swallowed, so it can't replace the drag's kind,
    // button or anchor point.
    if (drag_ != Drag::None) {
        return true;
    }
    const Drag drag = dragFor(event.button());
    if (drag == Drag::None) {
        return false;
    }
    drag_ = drag;
    dragButton_ = event.button();
    dragView_ = view;
    lastPosition_ = event.position();
    // The anchor is stored in display coordinates once per drag, and zoomAll holds this same point
    // still for every move that follows.
    pressDisplay_ = view->widgetToDisplay(event.position());
    scrollRemainder_ = 0.0;
    return true;
}

void InteractionController::move(const QMouseEvent& event) {
    const QPointF delta = event.position() - lastPosition_;
    lastPosition_ = event.position();
    switch (drag_) {
        case Drag::Pan:
            panAll(delta);
            break;
        case Drag::Zoom:
            // Dragging up gives a negative y and so a factor above 1: 100 pixels up doubles the
            // scale. The exponential makes the steps multiply up, so ten moves of 10 pixels zoom
            // exactly as far as one of 100, up to rounding.
            zoomAll(std::pow(2.0, -delta.y() / kZoomPixelsPerDoubling));
            break;
        case Drag::Scroll: {
            // Up the screen pages towards the viewer.
            scrollRemainder_ -= delta.y() / kScrollPixelsPerSlice;
            // Only whole slices are stepped and the fraction waits for the next move. Dragging up
            // 5 pixels adds 2.5, which steps 2 slices and keeps 0.5. Truncating towards zero
            // treats both directions alike.
            const double steps = std::trunc(scrollRemainder_);
            scrollRemainder_ -= steps;
            stepSlices(dragView_, static_cast<int>(steps));
            break;
        }
        case Drag::LevelWindow:
            adjustLevelWindow(delta);
            break;
        case Drag::None:
            break;
    }
}

bool InteractionController::wheel(SliceView* view, const QWheelEvent& event) {
    const int units = event.angleDelta().y();
    if (units == 0) {
        return false;
    }
    // A part of a notch left over from one view must not count towards a step in another.
    if (view != wheelView_) {
        wheelView_ = view;
        wheelRemainder_ = 0;
    }
    // High-resolution wheels send parts of a notch; the parts add up to whole slices.
    wheelRemainder_ += units;
    // Integer division truncates towards zero, so the remainder keeps its sign: three events of 50
    // units add up to one step with 30 left, and three of -50 to one step back with -30 left.
    const int steps = wheelRemainder_ / kWheelUnitsPerSlice;
    wheelRemainder_ -= steps * kWheelUnitsPerSlice;
    stepSlices(view, steps);
    return true;
}

void InteractionController::stepSlices(SliceView* view, int steps) {
    if (view == nullptr || steps == 0) {
        return;
    }
    Stepper& stepper = view->renderer().navigator().stepper();
    stepper.setPos(stepper.pos() + steps);
}

void InteractionController::panAll(const QPointF& widgetDelta) {
    for (const QPointer<SliceView>& view : views_) {
        if (view) {
            const double r = view->displayRatio();
            // Widget y runs down and display y runs up, hence the sign; the ratio converts widget
            // pixels to device pixels. At a ratio of 2, a drag by (3, -4) pans by (6, 8).
            view->renderer().camera().pan({widgetDelta.x() * r, -widgetDelta.y() * r});
            view->requestUpdate();
        }
    }
}

void InteractionController::zoomAll(double factor) {
    // The dragged view keeps the press point still; the others keep their middle.
    for (const QPointer<SliceView>& view : views_) {
        if (view) {
            Camera2D& camera = view->renderer().camera();
            const Vec2 fixed = view == dragView_ ? pressDisplay_
                                                 : Vec2{camera.viewportWidth() / 2.0,
                                                        camera.viewportHeight() / 2.0};
            camera.zoomAbout(factor, fixed);
            view->requestUpdate();
        }
    }
}

void InteractionController::adjustLevelWindow(const QPointF& widgetDelta) {
    std::optional<LevelWindow> current = levelWindows_.levelWindow();
    if (!current) {
        return;
    }
    // The speed follows the value range: a range of 2000 gives 2 values per pixel. A range
    // narrower than 1 counts as 1, so a flat image still reacts to the drag.
    const double perPixel =
        std::max(current->rangeMax() - current->rangeMin(), 1.0) * kLevelWindowRangePerPixel;
    const double level = current->level() - widgetDelta.y() * perPixel;
    // The floor of one pixel's worth keeps the window width above zero however far left the drag
    // goes.
    const double window = std::max(current->window() + widgetDelta.x() * perPixel, perPixel);
    current->setLevelWindow(level, window, false);
    levelWindows_.setLevelWindow(*current);
}

}  // namespace velk::img
