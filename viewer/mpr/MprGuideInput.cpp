// What the guide overlays' input does to the MPR state.

#include "viewer/mpr/MprWorkspaceController.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/display/ThickSlabControl.h"
#include "viewer/mpr/GuideDragActions.h"
#include "viewer/mpr/MprRotationTrace.h"
#include "viewer/mpr/MprState.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/viewports/ViewportSet.h"

namespace velk {

namespace {

// The plane whose guide the overlay reported: guide A's or guide B's.
MprPlane DraggedPlaneOf(MprPlane own, GuideHoverAxis axis) {
    const auto [planeA, planeB] = GuidePlanesOf(own);
    return axis == GuideHoverAxis::GuideA ? planeA : planeB;
}

}  // namespace

void MprWorkspaceController::buildGuideOverlays() {
    for (const MprPlane plane : kMprPlanes) {
        img::SliceViewWidget& view = viewports_.view(plane);
        auto* overlay = new MprGuideOverlay(view);
        const auto [planeA, planeB] = GuidePlanesOf(plane);
        overlay->model().colourA = GuideColourOf(planeA);
        overlay->model().colourB = GuideColourOf(planeB);
        guideOverlays_[MprPlaneIndex(plane)] = overlay;
        wireGuideOverlay(plane);
        // The overlays' centres are display points of their view's picture: they move with
        // its size, once the picture's camera has taken it (a filter of the resize event
        // would run before, and map the crosshair with the old size).
        connect(view.renderWindow(), &img::SliceView::viewportResized, this,
                &MprWorkspaceController::refreshGuideOverlays);
    }
}

// A gesture that makes the view's plane active and moves the crosshair is one change of the
// state, so the views and overlays follow it once.
void MprWorkspaceController::wireGuideOverlay(MprPlane own) {
    MprGuideOverlay& overlay = guideOverlay(own);
    GuideOverlayTool& tool = overlay.tool();
    const img::SliceView& source = *viewports_.view(own).renderWindow();
    // A move that would leave the volume is refused, and the view it came from flashes.
    const auto flashWhenRefused = [&overlay](CrosshairMove move) {
        if (move == CrosshairMove::Refused) overlay.flash();
    };
    tool.centreDragCallback = [this, &source](const QPointF& position) {
        MoveCrosshairFromCentreDrag(mpr_, source, position);
    };
    tool.rotateCallback = [this, own](GuideHoverAxis, double increment) {
        if (mpr_.rotateGuides(own, increment)) TraceMprRotation(mpr_, own, -increment);
    };
    tool.lineDragCallback = [this, own, &source, flashWhenRefused](
                                GuideHoverAxis axis, const QPointF& from, const QPointF& to) {
        const MprState::AnnouncementGroup change(mpr_);
        mpr_.setActivePlane(own);
        flashWhenRefused(MoveCrosshairFromDrag(mpr_, DraggedPlaneOf(own, axis), source, from, to));
    };
    tool.slabCallback = [this, own](GuideHoverAxis axis, double distance) {
        const MprState::AnnouncementGroup change(mpr_);
        mpr_.setActivePlane(own);
        img::SliceViewWidget& view = viewports_.view(own);
        AdjustSlabFromDrag(mpr_, DraggedPlaneOf(own, axis), distance,
                           &view.renderWindow()->renderer(), view.devicePixelRatioF());
    };
    tool.wheelCallback = [this, own, flashWhenRefused](double notches,
                                                       Qt::KeyboardModifiers modifiers) {
        const MprState::AnnouncementGroup change(mpr_);
        flashWhenRefused(ScrollPlaneByWheel(mpr_, own, notches, modifiers));
    };
}

}  // namespace velk
