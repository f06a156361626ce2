#pragma once

#include "imaging/views/ViewTool.h"
#include "viewer/overlay/GuideOverlayModel.h"

#include <QCursor>
#include <QPointF>
#include <QPointer>
#include <Qt>

#include <functional>
#include <optional>

namespace velk {

class MprGuideOverlay;

// The guide overlay's input, on the Overlay layer of its view's tool stack: hover, presses and
// drags on the crossing point, the rotation and slab handles, the guide lines and measurement
// points, and wheel turns, reported through the callbacks below (an empty one is skipped; the
// state machine runs all the same). It consumes input only while its overlay is active and
// takes input; everything else goes on down the stack. Positions are the view's widget pixels,
// which are the overlay's, since the overlay covers its view from the origin.
class GuideOverlayTool : public img::ViewTool {
public:
    explicit GuideOverlayTool(MprGuideOverlay& overlay);

    // Every move of a crossing-point drag, with the pointer position.
    std::function<void(const QPointF& position)> centreDragCallback;
    // A rotation step: the grabbed guide and the increment in radians, positive clockwise on
    // the screen.
    std::function<void(GuideHoverAxis axis, double increment)> rotateCallback;
    // Every move of a slab-handle drag: the pointer's distance from the grabbed guide's line.
    std::function<void(GuideHoverAxis axis, double distance)> slabCallback;
    // Every move of a guide-line drag: the previous and the current pointer positions.
    std::function<void(GuideHoverAxis axis, const QPointF& from, const QPointF& to)>
        lineDragCallback;
    // A press in Measure mode on no measurement point.
    std::function<void(const QPointF& position)> measurementClickCallback;
    // Every move while a measurement point is held.
    std::function<void(int measurementId, int pointIndex, const QPointF& position)>
        handleDragCallback;
    // A press in Measure mode on a point of that measurement.
    std::function<void(int measurementId)> measurementPressCallback;
    // A wheel turn with a vertical component; 120 units are one notch.
    std::function<void(double notches, Qt::KeyboardModifiers modifiers)> wheelCallback;

    bool press(const QMouseEvent& event) override;
    bool move(const QMouseEvent& event) override;
    bool release(const QMouseEvent& event) override;
    bool wheel(const QWheelEvent& event) override;
    // The pointer left the view.
    void leave();

    // Shows the cursor of the overlay's state on the view, or gives the view back its own.
    void updateCursor();

private:
    bool takingInput() const;
    void setHover(const GuideTarget& target);
    void showCursor(const std::optional<QCursor>& cursor);
    void startPress(const QPointF& position);
    void pressMeasurement(const QPointF& position);
    void dragTo(const QMouseEvent& event);
    void rotateTo(const QPointF& position, bool snap);

    QPointer<MprGuideOverlay> overlay_;
    bool showsCursor_ = false;
};

}  // namespace velk
