/*
 * Keeps one crosshair and the slices of three views in step, in both directions. Placing the
 * crosshair drives the navigators, while a view that pages on its own pulls the crosshair onto its
 * new slice. Both paths compare slice positions before and after, and both end in notify(), which
 * merges the changes and tells the observers once. The drivingViews_ counter separates the two:
 * while it is above zero, stepper events come from the state's own work and are ignored.
 */
#include "viewer/mpr/MprState.h"

namespace velk {
namespace {

// Views are looked up by the exact value: there is no view for a value outside the three.
bool IsMprPlane(MprPlane plane) {
    const int value = static_cast<int>(plane);
    return value >= 0 && value < 3;
}

}  // namespace

void MprState::setView(MprPlane plane, img::SliceRenderer* renderer) {
    if (!IsMprPlane(plane)) {
        return;
    }
    views_[MprPlaneIndex(plane)] = renderer;
    img::Subscription& subscription = stepperSubscriptions_[MprPlaneIndex(plane)];
    // Drops the previous renderer's stepper first, so that a replaced or removed view can no
    // longer move the crosshair.
    subscription.reset();
    if (renderer != nullptr) {
        subscription = renderer->navigator().stepper().subscribe([this] { followSteppedView(); });
    }
}

void MprState::followSteppedView() {
    // The state's own operations project the crosshair themselves once the views have moved,
    // and report the slices with their other changes.
    if (drivingViews_ > 0) {
        return;
    }
    const Operation operation(*this);
    // The paged slice is reported in any case; Crosshair joins it only if the projection moved the
    // point.
    notify(MprChange::Slices | followMovedSlices());
}

img::SliceRenderer* MprState::view(MprPlane plane) const {
    return IsMprPlane(plane) ? views_[MprPlaneIndex(plane)] : nullptr;
}

void MprState::setImageGeometry(std::optional<img::ImageGeometry> geometry) {
    imageGeometry_ = std::move(geometry);
}

void MprState::resetViewerState() {
    const Operation operation(*this);
    MprChanges changes;
    if (crosshairValid_) {
        changes |= MprChange::Crosshair;
    }
    if (mprBasisValid_) {
        changes |= MprChange::Basis;
    }
    crosshairValid_ = false;
    // Without a record, the next stepper event only stores the positions instead of projecting
    // onto slices of an earlier state.
    slicePositionsRecorded_ = false;
    mprBasisValid_ = false;
    notify(changes);
}

void MprState::setActivePlane(MprPlane plane) {
    // Built before the early return, so a call from an observer counts as a re-entry even if the
    // plane stays the same.
    const Operation operation(*this);
    if (plane == activePlane_) {
        return;
    }
    activePlane_ = plane;
    notify(MprChange::ActivePlane);
}

void MprState::applyCrosshairPosition(const img::Vec3& point) {
    const Operation operation(*this);
    notify(placeCrosshair(point));
}

CrosshairMove MprState::setCrosshairPosition(const img::Vec3& point) {
    // Without an image geometry there is no border to check, and every point is accepted.
    if (imageGeometry_ && !imageGeometry_->isInside(point)) {
        return CrosshairMove::Refused;
    }
    applyCrosshairPosition(point);
    return CrosshairMove::Applied;
}

CrosshairMove MprState::stepCrosshairAlongNormal(MprPlane plane, double slices) {
    const Operation operation(*this);
    const img::SliceRenderer* renderer = view(plane);
    if (!crosshairValid_ || renderer == nullptr) {
        return CrosshairMove::Ignored;
    }
    const auto geometry = renderer->navigator().currentPlane();
    const double spacing = sliceSpacingMm(plane);
    if (!geometry || !(spacing > 0.0)) {
        return CrosshairMove::Ignored;
    }
    const img::Vec3 normal = NormalizeVec3(geometry->normal());
    // Slices may be fractional or negative: 3 slices at a spacing of 0.5 mm move the point 1.5 mm,
    // and -3 move it as far the other way.
    const double step = slices * spacing;
    return setCrosshairPosition(crosshair_ + normal * step);
}

void MprState::captureSlicePositions() {
    for (const MprPlane plane : kMprPlanes) {
        const img::SliceRenderer* renderer = view(plane);
        if (renderer == nullptr) {
            // Leaves slicePositionsRecorded_ as it was, so a first record counts only once all
            // three views exist.
            return;
        }
        recordedSlicePositions_[MprPlaneIndex(plane)] = renderer->navigator().stepper().pos();
    }
    slicePositionsRecorded_ = true;
}

void MprState::syncCrosshairToSlices() {
    const Operation operation(*this);
    if (applyingMprRotation_) {
        return;
    }
    notify(followMovedSlices());
}

MprChanges MprState::followMovedSlices() {
    // With no crosshair to move or no record to compare with, this call just sets the starting
    // point for the next one.
    if (!crosshairValid_ || !slicePositionsRecorded_) {
        captureSlicePositions();
        return {};
    }
    const MprChanges changes = projectCrosshairOntoMovedSlices(recordedSlicePositions_);
    captureSlicePositions();
    return changes;
}

double MprState::sliceSpacingMm(MprPlane plane) const {
    const img::SliceRenderer* renderer = view(plane);
    if (!imageGeometry_ || renderer == nullptr) {
        return 0.0;
    }
    const auto geometry = renderer->navigator().currentPlane();
    if (!geometry) {
        return 0.0;
    }
    const img::Vec3 normal = NormalizeVec3(geometry->normal());
    if (1e-8 >= img::norm(normal)) {
        return 0.0;
    }
    return imageGeometry_->spacingAlong(normal);
}

MprChanges MprState::placeCrosshair(const img::Vec3& point) {
    crosshair_ = point;
    crosshairValid_ = true;
    // Must be read before the navigators move, as both the Slices flag and the projection below
    // compare against it.
    const SlicePositions before = currentSlicePositions();
    // Selecting a slice can fire the stepper observers; without the counter, followSteppedView()
    // would project the crosshair after the first view, while the others still show their old
    // slices.
    ++drivingViews_;
    for (const MprPlane plane : kMprPlanes) {
        if (img::SliceRenderer* renderer = view(plane)) {
            renderer->navigator().selectSliceByPoint(point);
        }
    }
    --drivingViews_;
    MprChanges changes = MprChange::Crosshair;
    if (currentSlicePositions() != before) {
        changes |= MprChange::Slices;
    }
    // Views whose slice stayed keep the exact coordinate along their normal.
    projectCrosshairOntoMovedSlices(before);
    captureSlicePositions();
    return changes;
}

MprState::SlicePositions MprState::currentSlicePositions() const {
    // A missing view keeps -1 in both snapshots and so never counts as moved.
    SlicePositions positions{-1, -1, -1};
    for (const MprPlane plane : kMprPlanes) {
        if (const img::SliceRenderer* renderer = view(plane)) {
            positions[MprPlaneIndex(plane)] = renderer->navigator().stepper().pos();
        }
    }
    return positions;
}

MprChanges MprState::projectCrosshairOntoMovedSlices(const SlicePositions& before) {
    MprChanges changes;
    for (const MprPlane plane : kMprPlanes) {
        const img::SliceRenderer* renderer = view(plane);
        if (renderer == nullptr ||
            renderer->navigator().stepper().pos() == before[MprPlaneIndex(plane)]) {
            continue;
        }
        const auto geometry = renderer->navigator().currentPlane();
        if (!geometry) {
            continue;
        }
        const img::Vec3 normal = NormalizeVec3(geometry->normal());
        if (!(img::norm(normal) > 1e-8)) {
            continue;
        }
        // Removes the signed distance along the normal: a point 2 mm in front of the slice moves
        // back 2 mm and lies on it. Each view starts from the point the previous one left; with
        // orthogonal planes, a later projection does not disturb an earlier one.
        const img::Vec3 projected = crosshair_ - normal * geometry->signedDistance(crosshair_);
        // An oblique slice near the volume's edge may cross the box beside the crosshair: the
        // crosshair then keeps its place along that normal, as along a view whose slice
        // stayed, rather than leave the volume.
        if (imageGeometry_ && !imageGeometry_->isInside(projected)) {
            continue;
        }
        crosshair_ = projected;
        changes |= MprChange::Crosshair;
    }
    return changes;
}

void MprState::notify(MprChanges changes) {
    // Collected before the test, so changes held back by a group or by driven views go out with
    // the next call that passes, even one with no changes of its own.
    pending_ |= changes;
    if (drivingViews_ > 0 || heldAnnouncements_ > 0 || !pending_) {
        return;
    }
    const MprChanges reported = pending_;
    // Cleared before the observers run, so an operation called by one of them announces only its
    // own changes.
    pending_ = {};
    // The old value is restored afterwards, so a nested announcement does not end the outer one's
    // re-entry counting.
    const bool wasAnnouncing = std::exchange(announcing_, true);
    observers_.notify(reported);
    announcing_ = wasAnnouncing;
}

}  // namespace velk
