/*
 * Turns the three planes together about the crosshair. A step needs an orthogonal basis, taken
 * from the views' live axes if none is stored; it rotates a copy, stores it and re-orients the
 * views with their cameras held to the crosshair. The stored basis, not the views, is the source
 * for the next step.
 */
#include "viewer/mpr/CameraPanOffset.h"
#include "viewer/mpr/MprState.h"

#include <cmath>

namespace velk {
namespace {

// What the rotation baseline and a restored basis must satisfy.
constexpr double kOrthogonalityTolerance = 0.001;

bool IsUsableBasis(const MprPlaneBases& bases) {
    return IsPlaneBasisValid(bases[0]) && IsPlaneBasisValid(bases[1]) &&
           IsPlaneBasisValid(bases[2]) && AreMprPlanesOrthogonal(bases, kOrthogonalityTolerance);
}

}  // namespace

bool MprState::captureMprOrthogonalBaseline() {
    const Operation operation(*this);
    notify(takeBaselineFromViews());
    return mprBasisValid_;
}

bool MprState::rotateGuides(MprPlane ownPlane, double increment) {
    const Operation operation(*this);
    // The negated test rejects tiny and NaN increments alike.
    if (!crosshairValid_ || !(std::abs(increment) > 1e-6)) {
        return false;
    }
    MprChanges changes;
    if (!mprBasisValid_) {
        changes |= takeBaselineFromViews();
    }
    // Works on a copy, so a failed rotation leaves the stored basis untouched.
    MprPlaneBases rotated = mprBasis_;
    // A positive screen angle (widget y down) turns clockwise: against the right-handed turn
    // about a normal that points at the viewer.
    if (!mprBasisValid_ || !RotateMprBasis(rotated, MprPlaneIndex(ownPlane), -increment)) {
        // The baseline attempt above may have set the basis even though no turn followed, and
        // observers must still hear of it.
        notify(changes);
        return false;
    }
    // Stays in force even if reorientViews() refuses because a view is missing; then Basis is
    // announced without Slices.
    mprBasis_ = rotated;
    changes |= MprChange::Basis;
    // The own view's orientation has not changed.
    if (reorientViews(ownPlane)) {
        changes |= MprChange::Slices;
    }
    notify(changes);
    return true;
}

bool MprState::applyMprRotation(std::optional<MprPlane> skipped) {
    const Operation operation(*this);
    const bool ran = reorientViews(skipped);
    notify(ran ? MprChanges(MprChange::Slices) : MprChanges());
    return ran;
}

bool MprState::restoreMprBasis(const MprPlaneBases& bases) {
    const Operation operation(*this);
    if (!IsUsableBasis(bases)) {
        return false;
    }
    mprBasis_ = bases;
    mprBasisValid_ = true;
    notify(MprChange::Basis);
    return true;
}

std::optional<PlaneBasis> MprState::storedPlaneAxes(MprPlane plane) const {
    if (!mprBasisValid_) {
        return std::nullopt;
    }
    const PlaneBasis& axes = mprBasis_[MprPlaneIndex(plane)];
    return IsPlaneBasisValid(axes) ? std::optional<PlaneBasis>(axes) : std::nullopt;
}

MprChanges MprState::takeBaselineFromViews() {
    MprPlaneBases live{};
    for (const MprPlane plane : kMprPlanes) {
        const img::SliceRenderer* renderer = view(plane);
        const auto geometry =
            renderer != nullptr ? renderer->navigator().currentPlane() : std::nullopt;
        if (geometry) {
            live[MprPlaneIndex(plane)] =
                OrthonormalBasis(NormalizeVec3(geometry->u()), NormalizeVec3(geometry->v()));
        }
    }
    const bool wasValid = mprBasisValid_;
    mprBasisValid_ = IsUsableBasis(live);
    if (mprBasisValid_) {
        // Unusable live axes are not copied: the old ones remain, hidden by the cleared flag.
        mprBasis_ = live;
    }
    // Silent only when the basis was invalid before and still is.
    return mprBasisValid_ || wasValid ? MprChanges(MprChange::Basis) : MprChanges();
}

bool MprState::reorientViews(std::optional<MprPlane> skipped) {
    if (!mprBasisValid_ || !crosshairValid_) {
        return false;
    }
    // Checked before anything moves, so a false result means that no view was touched.
    for (const MprPlane plane : kMprPlanes) {
        if (view(plane) == nullptr) {
            return false;
        }
    }
    const img::Vec3 centre = crosshair_;
    std::array<CameraPanOffset, 3> pans;
    for (const MprPlane plane : kMprPlanes) {
        // Offsets are taken from all views, the skipped one included, before the first
        // re-orientation changes their planes.
        pans[MprPlaneIndex(plane)] = CaptureCameraPanOffset(centre, view(plane));
    }
    const bool wasApplying = applyingMprRotation_;
    applyingMprRotation_ = true;
    // Keeps stepper events of the half-turned views from moving the crosshair.
    ++drivingViews_;
    for (const MprPlane plane : kMprPlanes) {
        // An empty optional equals no plane, so by default every view turns.
        if (plane == skipped) {
            continue;
        }
        const PlaneBasis& axes = mprBasis_[MprPlaneIndex(plane)];
        img::SliceNavigator& navigator = view(plane)->navigator();
        navigator.reorientSlices(centre, axes.axisX, axes.axisY);
        // Selects the slice through the crosshair in the new orientation; the camera offsets below
        // are restored against that plane.
        navigator.selectSliceByPoint(centre);
    }
    for (const CameraPanOffset& pan : pans) {
        RestoreCameraPanOffset(centre, pan);
    }
    --drivingViews_;
    applyingMprRotation_ = wasApplying;
    crosshair_ = centre;
    // Records the new positions, so that the turn is not later mistaken for a view paging on its
    // own.
    captureSlicePositions();
    return true;
}

}  // namespace velk
