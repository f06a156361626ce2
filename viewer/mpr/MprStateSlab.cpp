/*
 * Changes and reads the slab part of the MPR state, and turns a slab's slice count into a width in
 * millimetres and then in pixels. Each setter compares before it writes, so a call that changes
 * nothing sends no notification. The pixel width builds on the millimetre width, which comes from
 * the stored count and the slice spacing.
 */
#include "viewer/mpr/MprState.h"

#include <algorithm>
#include <cmath>

namespace velk {

void MprState::setSlabEnabled(bool enabled) {
    const Operation operation(*this);
    if (enabled == slabEnabled_) {
        return;
    }
    slabEnabled_ = enabled;
    notify(MprChange::Slab);
}

void MprState::setSlabMethod(std::uint32_t method) {
    const Operation operation(*this);
    if (method == slabMethod_) {
        return;
    }
    slabMethod_ = method;
    notify(MprChange::Slab);
}

std::int32_t MprState::slabHalfSlices(MprPlane plane) const {
    return slabHalfSlices_[MprPlaneIndex(plane)];
}

bool MprState::setSlabHalfSlices(MprPlane plane, int n) {
    const Operation operation(*this);
    // The clamped value is compared, so asking for more at the maximum returns false and stays
    // silent.
    const std::int32_t clamped = std::clamp(n, 0, kMaxSlabHalfSlices);
    std::int32_t& stored = slabHalfSlices_[MprPlaneIndex(plane)];
    if (clamped == stored) {
        return false;
    }
    stored = clamped;
    notify(MprChange::Slab);
    return true;
}

void MprState::restoreSlab(bool enabled, const SlabHalfSlices& halfSlices) {
    const Operation operation(*this);
    if (enabled == slabEnabled_ && halfSlices == slabHalfSlices_) {
        return;
    }
    slabEnabled_ = enabled;
    slabHalfSlices_ = halfSlices;
    // Sent once, after both values are in place.
    notify(MprChange::Slab);
}

double MprState::slabHalfWidthMm(MprPlane plane) const {
    if (!slabEnabled_) {
        return 0.0;
    }
    const std::int32_t n = slabHalfSlices(plane);
    const double spacing = sliceSpacingMm(plane);
    if (n < 1 || !(spacing > 0.0)) {
        return 0.0;
    }
    // The half slice reaches the outer face of the last slice: 3 slices at 2 mm give 7 mm.
    return (n + 0.5) * spacing;
}

double MprState::slabHalfWidthPixels(MprPlane plane, const img::SliceRenderer& viewRenderer,
                                     double devicePixelRatio) const {
    const double halfWidth = slabHalfWidthMm(plane);
    const img::SliceRenderer* renderer = view(plane);
    if (!(halfWidth > 0.0) || renderer == nullptr) {
        return 0.0;
    }
    const auto geometry = renderer->navigator().currentPlane();
    if (!geometry) {
        return 0.0;
    }
    const img::Vec3 normal = NormalizeVec3(geometry->normal());
    // Projecting two points that lie the half width apart along the normal takes in the drawing
    // view's zoom and direction. The ratio then divides the length: 30 at ratio 2 gives 15.
    const img::Vec2 from = viewRenderer.worldToDisplay(crosshair_);
    const img::Vec2 to = viewRenderer.worldToDisplay(crosshair_ + normal * halfWidth);
    const double ratio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    return std::hypot(to.x - from.x, to.y - from.y) / ratio;
}

}  // namespace velk
