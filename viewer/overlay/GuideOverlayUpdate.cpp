/*
 * Brings the model behind one view's overlay in line with the shared MPR state and the workspace
 * inputs, then asks for a repaint of what differs. UpdateViewportOverlay copies the model, lets
 * RefreshOverlayModel rewrite it in place and compares the two. The refresh settles visibility and
 * input first, since these must be right even for a hidden overlay; geometry, measurements and
 * texts follow only once the view's own plane and both guide planes are known to exist. The
 * helpers at the top read planes and axes from the state without changing it.
 */
#include "viewer/overlay/GuideOverlayUpdate.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/mpr/MprLineDirection.h"
#include "viewer/mpr/PlaneVectorGeometry.h"
#include "viewer/overlay/CornerAnnotations.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/GuideOverlayDamage.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/overlay/OrientationCode.h"
#include "viewer/overlay/ScaleBar.h"

#include <algorithm>
#include <optional>

namespace velk {
namespace {

// Empty both when the state has no view for the plane and when that view's navigator has no
// current plane, so callers need one check for either case.
std::optional<img::PlaneGeometry> CurrentPlaneOf(const MprState& state, MprPlane plane) {
    const img::SliceRenderer* renderer = state.view(plane);
    return renderer != nullptr ? renderer->navigator().currentPlane() : std::nullopt;
}

PlaneBasis UnitAxesOf(const img::PlaneGeometry& plane) {
    return {NormalizeVec3(plane.u()), NormalizeVec3(plane.v())};
}

// The rotation basis while it is valid, else the three views' axes as they are.
MprPlaneBases BasesOf(const MprState& state) {
    // The stored basis wins over the axes on screen. The fallback below is reached in a refresh
    // only after all three planes were found, so each slot of live gets filled there.
    if (state.mprBasisValid()) {
        return state.mprBasis();
    }
    std::array<PlaneBasis, 3> live{};
    for (const MprPlane plane : kMprPlanes) {
        if (const auto geometry = CurrentPlaneOf(state, plane)) {
            live[MprPlaneIndex(plane)] = UnitAxesOf(*geometry);
        }
    }
    return MakePlaneBases(live[0], live[1], live[2]);
}

CornerAnnotationSources CornerSourcesOf(const MprState& state, const GuideOverlayInputs& inputs) {
    const MprPlane plane = inputs.plane;
    CornerAnnotationSources sources;
    sources.patientName = inputs.study.patientName;
    sources.studyInstanceUid = inputs.study.studyInstanceUid;
    sources.modality = inputs.study.modality;
    sources.studyDate = inputs.study.studyDate;
    sources.seriesDescription = inputs.study.seriesDescription;
    // Without a renderer the slice position stays unset rather than showing a made-up number.
    if (const img::SliceRenderer* renderer = state.view(plane)) {
        const img::Stepper& stepper = renderer->navigator().stepper();
        sources.slice = SlicePosition{stepper.pos(), stepper.steps()};
    }
    const auto geometry = CurrentPlaneOf(state, plane);
    if (state.crosshairValid() && geometry) {
        // Signed distance of the crosshair from the world origin along the plane's normal. The
        // normal must have unit length for this to be millimetres: crosshair (10, 20, -35) with
        // normal (0, 0, 1) gives -35.
        sources.locationMm = img::dot(state.crosshair(), NormalizeVec3(geometry->normal()));
    }
    sources.window = inputs.levelWindow.window();
    sources.level = inputs.levelWindow.level();
    sources.slabOn = state.slabEnabled();
    sources.halfSlices = state.slabHalfSlices(plane);
    sources.sliceSpacingMm = state.sliceSpacingMm(plane);
    sources.slabMethod = inputs.slabMethod;
    if (state.crosshairValid()) {
        sources.crosshair = state.crosshair();
    }
    return sources;
}

}  // namespace

// The order matters: the first plane feeds the model's A fields and the second its B fields, for
// direction and slab width alike. Axial is handled by the default case.
std::pair<MprPlane, MprPlane> GuidePlanesOf(MprPlane own) {
    switch (own) {
        case MprPlane::Coronal:
            return {MprPlane::Axial, MprPlane::Sagittal};
        case MprPlane::Sagittal:
            return {MprPlane::Axial, MprPlane::Coronal};
        default:
            return {MprPlane::Coronal, MprPlane::Sagittal};
    }
}

QColor GuideColourOf(MprPlane plane) {
    switch (plane) {
        case MprPlane::Coronal:
            return QColor(0x2E, 0xCC, 0x71);
        case MprPlane::Sagittal:
            return QColor(0xFF, 0x4D, 0x4F);
        default:
            return QColor(0x2D, 0x7F, 0xF9);
    }
}

OverlayInteraction OverlayInteractionFor(ToolMode mode) {
    switch (mode) {
        case ToolMode::Crosshair:
            return OverlayInteraction::Crosshair;
        case ToolMode::Rotate:
            return OverlayInteraction::Rotate;
        default:
            // A tool counts as a measuring tool when it has a non-zero measurement kind; the
            // remaining tools leave the pointer to the view.
            return MeasurementKindOf(mode) != 0 ? OverlayInteraction::Measure
                                                : OverlayInteraction::PassThrough;
    }
}

namespace {

void RefreshOverlayModel(MprGuideOverlay& overlay, const MprState& state,
                         const GuideOverlayInputs& inputs) {
    GuideOverlayModel& model = overlay.model();
    img::SliceViewWidget& view = overlay.view();
    overlay.setGeometry(view.rect());
    overlay.raise();
    // Reset ahead of the early returns, so an overlay that ends up hidden keeps no slab band from
    // an earlier refresh.
    model.slabHalfWidthA = 0.0;
    model.slabHalfWidthB = 0.0;

    const bool active = inputs.viewMode == ViewMode::Mpr && state.crosshairValid();
    const bool showGuides = active && inputs.guideLinesShown;
    model.interaction = OverlayInteractionFor(inputs.toolMode);
    // During a drag the cursor is left alone, because refreshes also arrive while the pointer is
    // moving something.
    if (model.dragState == GuideDragState::Idle) {
        overlay.tool().updateCursor();
    }
    model.active = active;
    overlay.setVisible(active);
    model.centreShown = showGuides;
    // Measuring works with the guide lines switched off, but Crosshair and Rotate act on the
    // guides and so need them shown. With the Crosshair tool and guideLinesShown false, takes is
    // false.
    const bool takes = model.interaction == OverlayInteraction::Measure ||
                       (showGuides && (model.interaction == OverlayInteraction::Crosshair ||
                                       model.interaction == OverlayInteraction::Rotate));
    // Compared with the old value so that an ordinary refresh in the middle of a drag does not end
    // that drag.
    if (takes != model.takesInput) {
        // A change of what the overlay takes abandons whatever the pointer was doing.
        model.takesInput = takes;
        model.hover = {};
        model.activeTarget = {};
        model.dragState = GuideDragState::Idle;
        overlay.tool().updateCursor();
    }
    // The fields below keep their last values while the overlay is hidden; paintEvent draws
    // nothing when active is false.
    if (!active) {
        return;
    }

    const auto [guideAPlane, guideBPlane] = GuidePlanesOf(inputs.plane);
    const img::SliceView& sliceView = *view.renderWindow();
    const img::SliceRenderer& renderer = sliceView.renderer();
    const auto ownGeometry = renderer.navigator().currentPlane();
    // A valid crosshair does not guarantee three planes. The overlay was already marked active and
    // made visible above, so both have to be undone here.
    if (!ownGeometry || !CurrentPlaneOf(state, guideAPlane) ||
        !CurrentPlaneOf(state, guideBPlane)) {
        model.active = false;
        overlay.hide();
        return;
    }
    const double ratio = sliceView.displayRatio();
    model.centre = sliceView.worldToWidget(state.crosshair());

    const MprPlaneBases bases = BasesOf(state);
    // Axes stored for this plane take precedence over those of the current geometry. The guide
    // directions and the orientation letters both use this one basis, which keeps them consistent
    // with each other.
    const PlaneBasis ownAxes =
        state.storedPlaneAxes(inputs.plane).value_or(UnitAxesOf(*ownGeometry));
    const MprLineDirection dirA = MprLineDirectionInView(bases, inputs.plane, ownAxes, guideAPlane);
    const MprLineDirection dirB = MprLineDirectionInView(bases, inputs.plane, ownAxes, guideBPlane);
    // One invalid direction hides both guides, and the model then keeps its previous axes.
    model.guidesShown = showGuides && dirA.valid && dirB.valid;
    if (dirA.valid && dirB.valid) {
        SetGuideAxes(model, {dirA.x, dirA.y}, {dirB.x, dirB.y});
    }
    // The band beside a guide shows the slab of the plane that guide stands for.
    model.slabHalfWidthA = std::max(0.0, state.slabHalfWidthPixels(guideAPlane, renderer, ratio));
    model.slabHalfWidthB = std::max(0.0, state.slabHalfWidthPixels(guideBPlane, renderer, ratio));

    // Cleared first, so that without a projector no measurement from an earlier refresh stays on
    // screen.
    model.measurements.clear();
    if (inputs.projectMeasurements) {
        model.measurements =
            inputs.projectMeasurements({ownGeometry->origin(), NormalizeVec3(ownGeometry->normal()),
                                        state.slabHalfWidthMm(inputs.plane), renderer, ratio});
    }

    const img::Vec3 u = NormalizeVec3(ownAxes.axisX);
    const img::Vec3 v = NormalizeVec3(ownAxes.axisY);
    // Opposite edges use the negated axis. For u = (1, 0, 0) the right edge gets code 1, "L", and
    // the left edge code 2, "R".
    model.orientationRight = DominantAxisCode(u);
    model.orientationLeft = DominantAxisCode(-u);
    model.orientationTop = DominantAxisCode(v);
    model.orientationBottom = DominantAxisCode(-v);

    model.cornerTexts = CornerAnnotationTexts(CornerSourcesOf(state, inputs));
    // The overlay's width is current here because its geometry was set to the view's at the start
    // of the refresh.
    const ScaleBar bar = ScaleBarPixels(&renderer, ratio, overlay.width(), state.crosshair());
    model.scaleBarLengthMm = bar.lengthMm;
    model.scaleBarLengthPx = bar.lengthPx;
    model.annotationsShown = inputs.overlaysShown;
}

}  // namespace

void UpdateViewportOverlay(MprGuideOverlay& overlay, const MprState& state,
                           const GuideOverlayInputs& inputs) {
    // A copy, not a reference: the refresh overwrites the model in place, and the damage is worked
    // out from both states.
    const GuideOverlayModel before = overlay.model();
    const QSize sizeBefore = overlay.size();
    RefreshOverlayModel(overlay, state, inputs);
    // Counted before the size check, so a refresh that also resized the overlay is included.
    overlay.noteModelRefreshed();
    // A new size repaints the whole overlay by itself; else only what changed is repainted, so
    // that the view below is not painted again where nothing moved.
    if (overlay.size() != sizeBefore) {
        return;
    }
    overlay.update(GuideOverlayDamage(before, overlay.model(), overlay.size(),
                                      overlay.view().renderWindow()->cornerTextRect(), &overlay));
}

}  // namespace velk
