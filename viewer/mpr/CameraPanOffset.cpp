/*
 * Keeps the crosshair at a steady place in a view across a change of plane: capture before the
 * view is re-oriented, restore afterwards with the crosshair mapped into the new plane.
 */
#include "viewer/mpr/CameraPanOffset.h"

namespace velk {

CameraPanOffset CaptureCameraPanOffset(const img::Vec3& crosshair, img::SliceRenderer* view) {
    CameraPanOffset offset;
    if (view == nullptr) {
        return offset;
    }
    offset.renderer = view;
    const auto plane = view->navigator().currentPlane();
    if (!plane) {
        return offset;
    }
    const img::Vec2 mapped = plane->map(crosshair);
    const img::Vec2& camera = view->camera().centre();
    // A camera at 12 with the crosshair at 10 gives 2; if the new plane maps the crosshair to 30,
    // restoring centres on 32.
    offset.dx = camera.x - mapped.x;
    offset.dy = camera.y - mapped.y;
    offset.valid = true;
    return offset;
}

void RestoreCameraPanOffset(const img::Vec3& crosshair, const CameraPanOffset& offset) {
    if (!offset.valid || offset.renderer == nullptr) {
        return;
    }
    const auto plane = offset.renderer->navigator().currentPlane();
    if (!plane) {
        return;
    }
    const img::Vec2 mapped = plane->map(crosshair);
    offset.renderer->camera().setCentre({mapped.x + offset.dx, mapped.y + offset.dy});
}

}  // namespace velk
