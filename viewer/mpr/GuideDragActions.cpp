/*
 * Turns pointer and wheel input, given in widget pixels or notches, into crosshair moves on
 * MprState. Each function checks that it has a plane to work with, derives a world point or a
 * signed step, and leaves the driving of the views to the state.
 */
#include "viewer/mpr/GuideDragActions.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/mpr/PlaneVectorGeometry.h"
#include "viewer/mpr/VolumeClamp.h"

#include <cmath>

namespace velk {

CrosshairMove MoveCrosshairFromCentreDrag(MprState& state, const img::SliceView& source,
                                          const QPointF& position) {
    const img::SliceNavigator& navigator = source.renderer().navigator();
    const auto& volume = navigator.inputGeometry();
    const auto plane = navigator.currentPlane();
    if (!volume || !plane) {
        return CrosshairMove::Ignored;
    }
    const auto inside = ClampToVolumeOnPlane(*volume, *plane, source.widgetToWorld(position));
    if (!inside) {
        return CrosshairMove::Ignored;
    }
    // The point is already clamped to the volume, so the variant without the inside check will do.
    state.applyCrosshairPosition(*inside);
    return CrosshairMove::Applied;
}

CrosshairMove MoveCrosshairFromDrag(MprState& state, MprPlane plane, const img::SliceView& source,
                                    const QPointF& from, const QPointF& to) {
    const img::SliceRenderer* dragged = state.view(plane);
    if (!state.crosshairValid() || dragged == nullptr) {
        return CrosshairMove::Ignored;
    }
    const auto geometry = dragged->navigator().currentPlane();
    if (!geometry) {
        return CrosshairMove::Ignored;
    }
    const img::Vec3 normal = NormalizeVec3(geometry->normal());
    // The dot product with the unit normal keeps only the drag's part across the plane: a world
    // drag of (3, 4, 0) with normal (1, 0, 0) gives 3.
    const double delta = img::dot(source.widgetToWorld(to) - source.widgetToWorld(from), normal);
    // Written as a negated comparison so that a NaN distance is ignored too.
    if (!(std::abs(delta) > 1e-6)) {
        return CrosshairMove::Ignored;
    }
    return state.setCrosshairPosition(state.crosshair() + normal * delta);
}

CrosshairMove ScrollPlaneByWheel(MprState& state, MprPlane plane, double notches,
                                 Qt::KeyboardModifiers modifiers) {
    state.setActivePlane(plane);
    const double factor = modifiers.testFlag(Qt::ShiftModifier) ? 10.0
                          : modifiers.testFlag(Qt::AltModifier) ? 0.1
                                                                : 1.0;
    // Two notches step 2 spacings, 20 with Shift and 0.2 with Alt.
    return state.stepCrosshairAlongNormal(plane, factor * notches);
}

}  // namespace velk
