/*
 * Does the vector arithmetic behind the MPR planes: it builds unit, perpendicular axes, tests them
 * and turns two planes about the normal of the third. Degenerate input ends in zero vectors, an
 * unchanged argument or false, and one shared threshold decides what counts as degenerate.
 * RotateMprBasis() puts the other steps together.
 */
#include "viewer/mpr/PlaneVectorGeometry.h"

#include <cmath>

namespace velk {
namespace {

using img::Vec3;

constexpr double kDegenerate = 1e-8;

double Length(const Vec3& v) {
    return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

double Dot(const Vec3& a, const Vec3& b) {
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Normal(const PlaneBasis& basis) {
    return NormalizeVec3(Cross(basis.axisX, basis.axisY));
}

}  // namespace

Vec3 NormalizeVec3(const Vec3& v) {
    return img::unitOrZero(v);
}

PlaneBasis OrthonormalBasis(const Vec3& u, const Vec3& v) {
    const Vec3 uHat = NormalizeVec3(u);
    if (kDegenerate >= Length(uHat)) {
        return {};
    }
    // Takes away the part of v along u, so u keeps its direction and v gives way: (2,0,0) and
    // (3,4,0) become (1,0,0) and (0,1,0).
    const double d = Dot(uHat, v);
    const Vec3 w{v.x - d * uHat.x, v.y - d * uHat.y, v.z - d * uHat.z};
    const Vec3 wHat = NormalizeVec3(w);
    if (kDegenerate >= Length(wHat)) {
        return {};
    }
    return {uHat, wHat};
}

MprPlaneBases MakePlaneBases(const PlaneBasis& axial, const PlaneBasis& coronal,
                             const PlaneBasis& sagittal) {
    return {OrthonormalBasis(axial.axisX, axial.axisY),
            OrthonormalBasis(coronal.axisX, coronal.axisY),
            OrthonormalBasis(sagittal.axisX, sagittal.axisY)};
}

bool IsPlaneBasisValid(const PlaneBasis& basis) {
    return Length(basis.axisX) > kDegenerate && Length(basis.axisY) > kDegenerate;
}

bool AreMprPlanesOrthogonal(const MprPlaneBases& bases, double tolerance) {
    const Vec3 axial = Normal(bases[0]);
    const Vec3 coronal = Normal(bases[1]);
    const Vec3 sagittal = Normal(bases[2]);
    // The absolute value lets a normal point either way, and a NaN product makes the answer false.
    return tolerance >= std::abs(Dot(axial, coronal)) &&
           tolerance >= std::abs(Dot(axial, sagittal)) &&
           tolerance >= std::abs(Dot(coronal, sagittal));
}

Vec3 RotateVectorAboutAxis(const Vec3& v, const Vec3& axis, double angle) {
    const Vec3 k = NormalizeVec3(axis);
    if (kDegenerate >= Length(k) || kDegenerate >= std::abs(angle)) {
        return v;
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double d = Dot(v, k);
    // The angle is in radians: (1,0,0) turned by pi/2 about z becomes (0,1,0).
    return {((v.z * k.y - v.y * k.z) * s + v.x * c) + (d * k.x) * (1 - c),
            ((v.x * k.z - v.z * k.x) * s + v.y * c) + (d * k.y) * (1 - c),
            ((v.y * k.x - v.x * k.y) * s + v.z * c) + (d * k.z) * (1 - c)};
}

bool RotateMprBasis(MprPlaneBases& bases, int plane, double angle) {
    const int own = (plane == 1 || plane == 2) ? plane : 0;
    const Vec3 n = Normal(bases[own]);
    if (kDegenerate >= Length(n)) {
        return false;
    }
    // The work is done in a copy, since the second plane may fail after the first has been turned.
    MprPlaneBases working = bases;
    for (int q = 0; q < 3; ++q) {
        if (q == own) {
            continue;
        }
        // Both planes turn by the same angle about the same normal, which keeps the angle between
        // them.
        const Vec3 x = RotateVectorAboutAxis(working[q].axisX, n, angle);
        const Vec3 y = RotateVectorAboutAxis(working[q].axisY, n, angle);
        // Without this, rounding errors would add up over many small turns.
        const PlaneBasis rotated = OrthonormalBasis(x, y);
        if (!IsPlaneBasisValid(rotated)) {
            return false;
        }
        working[q] = rotated;
    }
    bases = working;
    return true;
}

}  // namespace velk
