/*
 * Converts between world points and plane coordinates by dot products with the unit axes.
 */
#include "imaging/core/PlaneGeometry.h"

namespace velk::img {

// The axes are scaled to unit length but not made perpendicular; u and v must already be so for
// unmap to undo map.
PlaneGeometry::PlaneGeometry(const Vec3& origin, const Vec3& u, const Vec3& v, double width,
                             double height)
    : origin_(origin),
      u_(unit(u)),
      v_(unit(v)),
      n_(unit(cross(u, v))),
      width_(width),
      height_(height) {}

// The part of d along the normal is dropped, so a point off the plane unmaps to its projection.
Vec2 PlaneGeometry::map(const Vec3& world) const {
    const Vec3 d = world - origin_;
    return {dot(d, u_), dot(d, v_)};
}

Vec3 PlaneGeometry::unmap(const Vec2& plane) const {
    return origin_ + u_ * plane.x + v_ * plane.y;
}

double PlaneGeometry::signedDistance(const Vec3& world) const {
    return dot(world - origin_, n_);
}

PlaneGeometry PlaneGeometry::translated(double distance) const {
    PlaneGeometry moved = *this;
    moved.origin_ += n_ * distance;
    return moved;
}

}  // namespace velk::img
