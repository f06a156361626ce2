/*
 * Runs the pointer state machine of a guide overlay, whose state lives in the overlay's model so
 * that painting and cursor follow it. A press hit-tests the guides and stores a pressed state, a
 * move past the threshold turns it into the dragging state, and dragTo then reports each further
 * move through a callback. A release clears the grab and hit-tests again. Callbacks may destroy
 * the overlay, so the model is written before they run, or the overlay pointer is tested again
 * afterwards.
 */
#include "viewer/overlay/GuideOverlayTool.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/GuideRotation.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/overlay/OverlayCursor.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace velk {
namespace {

constexpr double kDragThreshold = 5.0;

double Distance(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// HandleDragging has no pressed state, so a measurement point skips the threshold.
bool IsPressed(GuideDragState state) {
    switch (state) {
        case GuideDragState::RotatePressed:
        case GuideDragState::SlabPressed:
        case GuideDragState::LinePressed:
        case GuideDragState::CentrePressed:
            return true;
        default:
            return false;
    }
}

// Call this only with a state that IsPressed accepts: the default branch would turn any other,
// Idle included, into a drag of the crossing point.
GuideDragState DraggingStateOf(GuideDragState pressed) {
    switch (pressed) {
        case GuideDragState::RotatePressed:
            return GuideDragState::Rotating;
        case GuideDragState::SlabPressed:
            return GuideDragState::SlabDragging;
        case GuideDragState::LinePressed:
            return GuideDragState::LineDragging;
        default:
            return GuideDragState::CentreDragging;
    }
}

// With y pointing down, growing angles run clockwise on the screen: a point straight below the
// centre is at +pi/2. Results lie between -pi and pi, so they jump where the pointer passes left
// of the centre.
double AngleAbout(const QPointF& centre, const QPointF& p) {
    return std::atan2(p.y() - centre.y(), p.x() - centre.x());
}

}  // namespace

GuideOverlayTool::GuideOverlayTool(MprGuideOverlay& overlay) : overlay_(&overlay) {}

// The overlay pointer is a QPointer and becomes null when the overlay is destroyed, so this test
// comes before the model is touched.
bool GuideOverlayTool::takingInput() const {
    return overlay_ && overlay_->model().active && overlay_->model().takesInput;
}

// Repaints only on a real change, since moves call this constantly. The overlay must still exist.
void GuideOverlayTool::setHover(const GuideTarget& target) {
    GuideOverlayModel& model = overlay_->model();
    if (!(model.hover == target)) {
        model.hover = target;
        overlay_->update();
    }
}

// While input is taken, a left press is consumed even if it hits nothing; other buttons go on down
// the stack.
bool GuideOverlayTool::press(const QMouseEvent& event) {
    if (!takingInput() || event.button() != Qt::LeftButton) {
        return false;
    }
    if (overlay_->model().interaction == OverlayInteraction::Measure) {
        pressMeasurement(event.position());
    } else {
        startPress(event.position());
    }
    return true;
}

void GuideOverlayTool::pressMeasurement(const QPointF& position) {
    GuideOverlayModel& model = overlay_->model();
    const MeasurementPointHit hit = HitMeasurementPoint(model.measurements, position);
    // Id 0 means that no point was hit. Such a press leaves the drag state alone and is only
    // reported as a click.
    if (hit.measurementId == 0) {
        if (measurementClickCallback) {
            measurementClickCallback(position);
        }
        return;
    }
    model.draggedPointIndex = hit.pointIndex;
    model.draggedMeasurementId = hit.measurementId;
    model.dragState = GuideDragState::HandleDragging;
    model.pressPosition = position;
    // The drag is fully set up before the callback, and nothing here uses the model after it.
    if (measurementPressCallback) {
        measurementPressCallback(hit.measurementId);
    }
}

void GuideOverlayTool::startPress(const QPointF& position) {
    GuideOverlayModel& model = overlay_->model();
    // Hit-tested afresh, because the hover may date from another position or layout.
    setHover(HitTestGuides(model, overlay_->size(), position));
    model.pressPosition = position;
    model.lastPosition = position;
    model.activeTarget = {};
    switch (model.hover.part) {
        case GuidePart::RotateHandle:
            model.activeTarget = model.hover;
            model.dragState = GuideDragState::RotatePressed;
            // The turn is measured from the angle of the press, so the guide does not jump to the
            // pointer when grabbed off the handle's middle.
            model.lastAngle = AngleAbout(model.centre, position);
            model.accumulatedAngle = 0.0;
            model.reportedAngle = 0.0;
            break;
        case GuidePart::SlabHandle:
            model.activeTarget = model.hover;
            model.dragState = GuideDragState::SlabPressed;
            break;
        case GuidePart::Line:
            model.activeTarget = model.hover;
            model.dragState = GuideDragState::LinePressed;
            break;
        // The active target stays empty here; dragTo supplies the centre target itself.
        case GuidePart::Centre:
            model.dragState = GuideDragState::CentrePressed;
            break;
        case GuidePart::None:
            model.dragState = GuideDragState::Idle;
            break;
    }
    updateCursor();
}

bool GuideOverlayTool::move(const QMouseEvent& event) {
    if (!takingInput()) {
        return false;
    }
    GuideOverlayModel& model = overlay_->model();
    const QPointF position = event.position();
    // Comes before the mode test, so that a held point keeps following the pointer if the
    // interaction changes during the drag.
    if (model.dragState == GuideDragState::HandleDragging) {
        if (handleDragCallback) {
            handleDragCallback(model.draggedMeasurementId, model.draggedPointIndex, position);
        }
        return true;
    }
    if (model.interaction == OverlayInteraction::Measure) {
        const bool onPoint = HitMeasurementPoint(model.measurements, position).measurementId != 0;
        showCursor(QCursor(onPoint ? Qt::SizeAllCursor : Qt::CrossCursor));
        return true;
    }
    if (IsPressed(model.dragState)) {
        // From a press at (100, 100), a pointer at (103, 104) is exactly 5 pixels away and starts
        // the drag. lastPosition still holds the press position, so the first line drag also
        // covers these 5 pixels.
        if (Distance(position, model.pressPosition) < kDragThreshold) {
            return true;
        }
        model.dragState = DraggingStateOf(model.dragState);
    }
    if (model.dragState == GuideDragState::Idle) {
        setHover(HitTestGuides(model, overlay_->size(), position));
        updateCursor();
        return true;
    }
    dragTo(event);
    return true;
}

void GuideOverlayTool::dragTo(const QMouseEvent& event) {
    const QPointF position = event.position();
    GuideOverlayModel& model = overlay_->model();
    // A copy, taken before a callback can change the model or remove the overlay.
    const GuideHoverAxis axis = model.activeTarget.axis;
    switch (model.dragState) {
        case GuideDragState::CentreDragging:
            if (centreDragCallback) {
                centreDragCallback(position);
            }
            break;
        case GuideDragState::Rotating:
            rotateTo(position, event.modifiers().testFlag(Qt::ShiftModifier));
            break;
        case GuideDragState::LineDragging:
            if (lineDragCallback) {
                lineDragCallback(axis, model.lastPosition, position);
            }
            break;
        case GuideDragState::SlabDragging:
            if (slabCallback) {
                // The distance has no sign, so pulling to either side of the guide widens the slab
                // alike: 20 pixels above or below a horizontal guide both report 20.
                const QPointF& d =
                    axis == GuideHoverAxis::GuideA ? model.guideAxisA : model.guideAxisB;
                slabCallback(axis, DistanceFromGuideLine(model.centre, d, position));
            }
            break;
        default:
            return;
    }
    // A callback may have taken the overlay away.
    if (!overlay_) {
        return;
    }
    // The highlight stays on what was grabbed, even when the pointer is now over something else.
    setHover(model.dragState == GuideDragState::CentreDragging
                 ? GuideTarget{GuideHoverAxis::Centre, GuidePart::Centre}
                 : model.activeTarget);
    model.lastPosition = position;
}

// Adds up the raw turn and reports only the difference between the new target and what was already
// reported. If 0.50 has been reported and the target is now 0.52, the callback gets 0.02. Snapping
// works on the raw total, so small moves are not lost between snap positions, and when Shift
// changes during a drag the next increment makes up the difference.
void GuideOverlayTool::rotateTo(const QPointF& position, bool snap) {
    GuideOverlayModel& model = overlay_->model();
    const double angle = AngleAbout(model.centre, position);
    // Crossing the left side of the centre can take the angle from 3.1 to -3.1, a raw difference
    // of -6.2 for a real turn of about 0.08, so the difference is not added as it is.
    model.accumulatedAngle += WrappedAngleStep(angle - model.lastAngle);
    model.lastAngle = angle;
    const double target = SnappedRotation(model.accumulatedAngle, snap);
    const double increment = target - model.reportedAngle;
    if (std::abs(increment) > 1e-6) {
        // Stored before the callback, which may take the overlay away.
        model.reportedAngle = target;
        if (rotateCallback) {
            rotateCallback(model.activeTarget.axis, increment);
        }
    }
}

// Needs the overlay but not that it takes input, so a drag still ends properly if input was
// switched off while the button was down.
bool GuideOverlayTool::release(const QMouseEvent& event) {
    if (!overlay_) {
        return false;
    }
    GuideOverlayModel& model = overlay_->model();
    // Releasing another button leaves a running drag untouched.
    if (event.button() != Qt::LeftButton) {
        return takingInput();
    }
    // Kept because the lines below reset the state, while the hover and the result depend on what
    // was under way.
    const GuideDragState was = model.dragState;
    model.activeTarget = {};
    model.dragState = GuideDragState::Idle;
    model.draggedMeasurementId = 0;
    model.draggedPointIndex = -1;
    if (was != GuideDragState::HandleDragging) {
        setHover(HitTestGuides(model, overlay_->size(), event.position()));
        updateCursor();
    }
    // The release that ends a drag is consumed even if the overlay no longer takes input.
    return takingInput() || was != GuideDragState::Idle;
}

// Unlike a press, a turn without a callback is passed on. An angle delta of 240 gives 2 notches
// and -60 gives -0.5; a purely horizontal turn gives 0 and goes on down the stack.
bool GuideOverlayTool::wheel(const QWheelEvent& event) {
    if (!takingInput() || !wheelCallback) {
        return false;
    }
    const double notches = event.angleDelta().y() / 120.0;
    if (std::abs(notches) < 1e-6) {
        return false;
    }
    wheelCallback(notches, event.modifiers());
    return true;
}

void GuideOverlayTool::leave() {
    // During a drag the highlight and cursor stay as they are outside the view; the release sorts
    // them out.
    if (!overlay_ || overlay_->model().dragState != GuideDragState::Idle) {
        return;
    }
    setHover({});
    updateCursor();
}

void GuideOverlayTool::updateCursor() {
    if (overlay_) {
        showCursor(GuideOverlayCursor(overlay_->model()));
    }
}

// An empty cursor means that the overlay has none to show and the view gets its own back. The
// overlay must exist, which the callers check.
void GuideOverlayTool::showCursor(const std::optional<QCursor>& cursor) {
    img::SliceViewWidget& view = overlay_->view();
    if (cursor) {
        view.setCursor(*cursor);
        showsCursor_ = true;
        return;
    }
    // The view is restored only if this tool changed its cursor, so a cursor set by other code is
    // not overwritten.
    if (!showsCursor_) {
        return;
    }
    // The view's own cursor, the tool mode's, is the one its render window carries.
    const QWidget* renderWindow = view.renderWindow();
    // Without this attribute, cursor() would return an inherited cursor and copying it would fix
    // that one on the view; unsetting lets the view inherit again.
    if (renderWindow->testAttribute(Qt::WA_SetCursor)) {
        view.setCursor(renderWindow->cursor());
    } else {
        view.unsetCursor();
    }
    showsCursor_ = false;
}

}  // namespace velk
