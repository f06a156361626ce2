#pragma once

#include "imaging/core/Vec3.h"

#include <array>

namespace velk {

// The two in-plane axes of one MPR plane.
struct PlaneBasis {
    img::Vec3 axisX;
    img::Vec3 axisY;
};

// Axial, coronal, sagittal.
using MprPlaneBases = std::array<PlaneBasis, 3>;

// These results feed stored reading positions and exact comparisons, so the order of every
// addition is fixed: lengths and dot products sum x and y first, then z. A length counts as
// degenerate when 1e-8 >= length (a NaN length does not).

// v / |v|, or zero when |v| <= 1e-8.
img::Vec3 NormalizeVec3(const img::Vec3& v);
// u made unit and v made unit and perpendicular to it; all zeros when either degenerates.
PlaneBasis OrthonormalBasis(const img::Vec3& u, const img::Vec3& v);
MprPlaneBases MakePlaneBases(const PlaneBasis& axial, const PlaneBasis& coronal,
                             const PlaneBasis& sagittal);
bool IsPlaneBasisValid(const PlaneBasis& basis);
// Every pair of plane normals orthogonal within tolerance.
bool AreMprPlanesOrthogonal(const MprPlaneBases& bases, double tolerance);
// Right-handed rotation (Rodrigues); v unchanged for a degenerate axis or angle.
img::Vec3 RotateVectorAboutAxis(const img::Vec3& v, const img::Vec3& axis, double angle);
// Rotates the two other planes about plane's normal (1 coronal, 2 sagittal, otherwise axial)
// and re-orthonormalises them; false, with bases untouched, when anything degenerates.
bool RotateMprBasis(MprPlaneBases& bases, int plane, double angle);

}  // namespace velk
