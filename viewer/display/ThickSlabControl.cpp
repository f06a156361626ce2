/*
 * Turns slab settings held in the MPR state into what the plane views render, and turns key steps,
 * spin box values and handle drags back into half-slices. The functions keep nothing themselves:
 * the input functions write the state, and ApplyThickSlabToViews must run afterwards for the views
 * to follow. Thickness is held per plane, while the switch and the method are shared by the
 * planes.
 */
#include "viewer/display/ThickSlabControl.h"

#include "viewer/mpr/PlaneVectorGeometry.h"

#include <algorithm>
#include <cmath>

namespace velk {

std::uint32_t EffectiveSlabMethod(const MprState& state, ViewMode mode, MprPlane plane) {
    const bool active = mode == ViewMode::Mpr && state.slabEnabled();
    return active && state.slabHalfSlices(plane) >= 1 ? state.slabMethod() : 0u;
}

void ApplyThickSlabToViews(const MprState& state, ViewMode mode) {
    for (const MprPlane plane : kMprPlanes) {
        img::SliceRenderer* renderer = state.view(plane);
        if (renderer == nullptr) {
            continue;
        }
        const auto method = static_cast<int>(EffectiveSlabMethod(state, mode, plane));
        img::DataNode& node = *renderer->currentWorldPlaneGeometryNode();
        node.setProperty(img::SliceRenderer::kThickSlices, method);
        node.setProperty(img::SliceRenderer::kThickSlicesNum,
                         std::max(state.slabHalfSlices(plane), 1));
        // The band follows the effective method rather than the switch, so a plane rendering a
        // single slice shows no band even while the slab is on.
        node.setProperty(img::SliceRenderer::kThickSlicesShowArea, method != 0);
        renderer->startPictureUpdate();
    }
}

bool StepSlabThickness(MprState& state, int delta) {
    const MprPlane plane = state.activePlane();
    const int n = state.slabHalfSlices(plane) + delta;
    // The direction of the step does not matter: with the slab off, going from 3 half-slices to 2
    // switches it on as well. This function never switches it off.
    const bool switchOn = n >= 1 && !state.slabEnabled();
    if (switchOn) {
        state.setSlabEnabled(true);
    }
    state.setSlabHalfSlices(plane, n);
    return switchOn;
}

int SetSlabThicknessFromSpinBox(MprState& state, int value) {
    int count = std::clamp(value, SlabSliceCount(1), SlabSliceCount(MprState::kMaxSlabHalfSlices));
    // Both clamp bounds are odd, so rounding up cannot pass the maximum: 50 becomes 51, stored as
    // 25 half-slices, and 4 becomes 5, stored as 2.
    if (count % 2 == 0) {
        ++count;
    }
    state.setSlabHalfSlices(state.activePlane(), (count - 1) / 2);
    return count;
}

bool AdjustSlabFromDrag(MprState& state, MprPlane plane, double distance,
                        const img::SliceRenderer* viewRenderer, double activeViewRatio) {
    const double spacing = state.sliceSpacingMm(plane);
    const img::SliceRenderer* planeRenderer = state.view(plane);
    // Written as a negated comparison so that a NaN spacing is refused along with zero and
    // negative ones.
    if (viewRenderer == nullptr || !(spacing > 0.0) || planeRenderer == nullptr) {
        return false;
    }
    const auto geometry = planeRenderer->navigator().currentPlane();
    if (!geometry) {
        return false;
    }
    const img::Vec3 normal = NormalizeVec3(geometry->normal());
    const img::Vec2 from = viewRenderer->worldToDisplay(state.crosshair());
    const img::Vec2 to = viewRenderer->worldToDisplay(state.crosshair() + normal * spacing);
    const double displayPerSlice = std::hypot(to.x - from.x, to.y - from.y);
    // A view looking along the plane's normal projects both points onto the same spot; dividing by
    // that length would give no usable count.
    if (displayPerSlice <= 1e-6) {
        return false;
    }
    const double ratio = activeViewRatio > 0.0 ? activeViewRatio : 1.0;
    // The projected length is divided by the ratio to match the logical pixels of the drag. With 4
    // display pixels per slice and a ratio of 2, a drag of 7 gives 3.5, hence 3 half-slices or 7
    // slices.
    const double slices = std::abs(distance) / (displayPerSlice / ratio);
    // The limit is applied while the value is still a double, because converting one too large for
    // an int is undefined.
    const int n =
        slices < 1.0
            ? 0
            : static_cast<int>(std::min(std::floor(slices), double{MprState::kMaxSlabHalfSlices}));
    const bool on = n >= 1;
    const bool switchChanged = on != state.slabEnabled();
    state.setSlabEnabled(on);
    state.setSlabHalfSlices(plane, n);
    return switchChanged;
}

QString MprPlaneName(MprPlane plane) {
    switch (plane) {
        case MprPlane::Coronal:
            return QStringLiteral("Coronal");
        case MprPlane::Sagittal:
            return QStringLiteral("Sagittal");
        case MprPlane::Axial:
            break;
    }
    return QStringLiteral("Axial");
}

QString ThickSlabLabelText(const MprState& state) {
    if (!state.slabEnabled()) {
        return QStringLiteral("Single slice");
    }
    return QStringLiteral("Thick slab: %1 slices")
        .arg(SlabSliceCount(state.slabHalfSlices(state.activePlane())));
}

QString ThickSlabToggleStatusText(const MprState& state) {
    if (!state.slabEnabled()) {
        return QStringLiteral("MPR thick slab disabled");
    }
    const MprPlane plane = state.activePlane();
    return QStringLiteral("MPR thick slab enabled (%1 slices on %2)")
        .arg(SlabSliceCount(state.slabHalfSlices(plane)))
        .arg(MprPlaneName(plane));
}

}  // namespace velk
