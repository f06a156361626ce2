/*
 * Converts between voxel indices and world points and derives the centre, corners and sample
 * distance of the grid. Whole indices are voxel centres, so the filled box reaches half a voxel
 * beyond them on each side. The inverse matrix is built once in the constructor, and the origin is
 * subtracted separately before it is applied.
 */
#include "imaging/core/ImageGeometry.h"

namespace velk::img {

ImageGeometry::ImageGeometry(const Vec3& origin, const Mat3& direction, const Vec3& spacing,
                             const Dims& dims)
    : origin_(origin),
      direction_(direction),
      spacing_(spacing),
      dims_(dims),
      worldToIndex_((direction * Mat3::diagonal(spacing)).inverse()) {}

ImageGeometry ImageGeometry::fromPlane(const Vec3& origin, const Vec3& right, const Vec3& down,
                                       const Vec3& spacing, const Dims& dims) {
    const Vec3 u = unit(right);
    const Vec3 v = unit(down);
    // The slice axis follows from the cross product, so swapping right and down reverses the
    // stacking direction.
    return ImageGeometry(origin, Mat3(u, v, unit(cross(u, v))), spacing, dims);
}

Vec3 ImageGeometry::indexToWorld(const Vec3& index) const {
    return origin_ +
           direction_ * Vec3{index.x * spacing_.x, index.y * spacing_.y, index.z * spacing_.z};
}

Vec3 ImageGeometry::worldToIndex(const Vec3& world) const {
    return worldToIndex_ * (world - origin_);
}

bool ImageGeometry::isInside(const Vec3& world) const {
    constexpr double kTolerance = 1e-6;
    const Vec3 index = worldToIndex(world);
    for (int a = 0; a < 3; ++a) {
        // Written so that a non-finite index (a zero spacing) counts as outside.
        if (!(index[a] >= -0.5 - kTolerance && index[a] <= dims_[a] - 0.5 + kTolerance)) {
            return false;
        }
    }
    return true;
}

Vec3 ImageGeometry::centre() const {
    // Four voxels have their middle at index 1.5, between the second and the third.
    return indexToWorld({(dims_[0] - 1) / 2.0, (dims_[1] - 1) / 2.0, (dims_[2] - 1) / 2.0});
}

std::array<Vec3, 8> ImageGeometry::corners() const {
    std::array<Vec3, 8> result;
    for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of c choose the far side of x, y and z, so corner 0 is the low end of
        // all three axes.
        const Vec3 index{(c & 1) ? dims_[0] - 0.5 : -0.5, (c & 2) ? dims_[1] - 0.5 : -0.5,
                         (c & 4) ? dims_[2] - 0.5 : -0.5};
        result[c] = indexToWorld(index);
    }
    return result;
}

double ImageGeometry::spacingAlong(const Vec3& n) const {
    // Expresses n in the image's own axes. With spacing (1, 1, 3), the slice axis gives 1 / (1 /
    // 3) = 3, and a direction halfway between x and z gives about 1.34.
    const Vec3 along = direction_.transposed() * n;
    return 1.0 / norm(Vec3{along.x / spacing_.x, along.y / spacing_.y, along.z / spacing_.z});
}

}  // namespace velk::img
