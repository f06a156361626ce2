#pragma once

#include "imaging/core/Vec2.h"
#include "imaging/core/Vec3.h"

namespace velk::img {

// A bounded plane: origin O at its lower-left corner, unit axes u (right on screen) and
// v (up on screen), normal n = u x v towards the viewer, and its extent along u and v in mm.
class PlaneGeometry {
public:
    PlaneGeometry() = default;
    PlaneGeometry(const Vec3& origin, const Vec3& u, const Vec3& v, double width, double height);

    const Vec3& origin() const { return origin_; }
    const Vec3& u() const { return u_; }
    const Vec3& v() const { return v_; }
    const Vec3& normal() const { return n_; }
    double width() const { return width_; }
    double height() const { return height_; }
    // The middle of the plane's extent, in plane millimetres.
    Vec2 centre() const { return {width_ / 2.0, height_ / 2.0}; }

    // ((P - O).u, (P - O).v): where P projects onto the plane, in plane millimetres.
    Vec2 map(const Vec3& world) const;
    Vec3 unmap(const Vec2& plane) const;
    // (P - O).n: positive on the viewer's side.
    double signedDistance(const Vec3& world) const;
    // The same plane moved by distance along its normal.
    PlaneGeometry translated(double distance) const;

    bool operator==(const PlaneGeometry&) const = default;

private:
    Vec3 origin_;
    Vec3 u_{1, 0, 0};
    Vec3 v_{0, 1, 0};
    Vec3 n_{0, 0, 1};
    double width_ = 0.0;
    double height_ = 0.0;
};

}  // namespace velk::img
