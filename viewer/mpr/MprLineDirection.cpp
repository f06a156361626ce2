/*
 * Finds the line in which two planes meet as the cross product of their unit normals, then
 * expresses it in the axes of the view that draws it.
 */
#include "viewer/mpr/MprLineDirection.h"

namespace velk {
namespace {

using img::Vec3;

Vec3 UnitNormal(const PlaneBasis& basis) {
    return NormalizeVec3(img::cross(basis.axisX, basis.axisY));
}

bool IsDegenerate(const Vec3& v) {
    return 1e-8 >= img::norm(v);
}

}  // namespace

MprLineDirection MprLineDirectionInView(const MprPlaneBases& bases, MprPlane ownPlane,
                                        const PlaneBasis& ownAxes, MprPlane otherPlane) {
    const Vec3 ownNormal = UnitNormal(bases[MprPlaneIndex(ownPlane)]);
    const Vec3 otherNormal = UnitNormal(bases[MprPlaneIndex(otherPlane)]);
    const Vec3 line = NormalizeVec3(img::cross(ownNormal, otherNormal));
    if (IsDegenerate(line)) {
        return {};
    }
    // Unit axes make the dot products plain components: a line along v, square to u, gives (0,
    // -1), which is up in the widget.
    const Vec3 u = NormalizeVec3(ownAxes.axisX);
    const Vec3 v = NormalizeVec3(ownAxes.axisY);
    // Widget y points down while the plane's second axis points up on the screen.
    return {img::dot(u, line), -img::dot(v, line), true};
}

}  // namespace velk
