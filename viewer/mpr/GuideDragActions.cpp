#include "viewer/mpr/GuideDragActions.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/mpr/PlaneVectorGeometry.h"
#include "viewer/mpr/VolumeClamp.h"
#include "viewer/overlay/MprGuideOverlay.h"

#include <cmath>

namespace velk {
namespace {

CrosshairMove FlashWhenRefused(CrosshairMove move, MprGuideOverlay& source) {
    if (move == CrosshairMove::Refused) {
        source.flash();
    }
    return move;
}

}  // namespace

void MoveCrosshairFromCentreDrag(MprState& state, MprGuideOverlay& source,
                                 const QPointF& position) {
    const img::SliceView& view = *source.view().renderWindow();
    const img::SliceNavigator& navigator = view.renderer().navigator();
    const auto& volume = navigator.inputGeometry();
    const auto plane = navigator.currentPlane();
    if (!volume || !plane) {
        return;
    }
    if (const auto inside = ClampToVolumeOnPlane(*volume, *plane, view.widgetToWorld(position))) {
        state.applyCrosshairPosition(*inside);
    }
}

CrosshairMove MoveCrosshairFromDrag(MprState& state, MprPlane plane, MprGuideOverlay& source,
                                    const QPointF& from, const QPointF& to) {
    const img::SliceRenderer* dragged = state.view(plane);
    if (!state.crosshairValid() || dragged == nullptr) {
        return CrosshairMove::Ignored;
    }
    const auto geometry = dragged->navigator().currentPlane();
    if (!geometry) {
        return CrosshairMove::Ignored;
    }
    const img::SliceView& view = *source.view().renderWindow();
    const img::Vec3 normal = NormalizeVec3(geometry->normal());
    const double delta = img::dot(view.widgetToWorld(to) - view.widgetToWorld(from), normal);
    if (!(std::abs(delta) > 1e-6)) {
        return CrosshairMove::Ignored;
    }
    return FlashWhenRefused(state.setCrosshairPosition(state.crosshair() + normal * delta), source);
}

CrosshairMove ScrollPlaneByWheel(MprState& state, MprPlane plane, MprGuideOverlay& source,
                                 double notches, Qt::KeyboardModifiers modifiers) {
    state.setActivePlane(plane);
    const double factor = modifiers.testFlag(Qt::ShiftModifier) ? 10.0
                          : modifiers.testFlag(Qt::AltModifier) ? 0.1
                                                                : 1.0;
    return FlashWhenRefused(state.stepCrosshairAlongNormal(plane, factor * notches), source);
}

}  // namespace velk
