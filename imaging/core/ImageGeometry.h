#pragma once

#include "imaging/core/Mat3.h"
#include "imaging/core/Vec3.h"

#include <array>

namespace velk::img {

// Where an image's voxels lie in the world. Voxel (i,j,k) has its centre at
// origin + R * diag(spacing) * (i,j,k); R holds the unit axis directions as columns.
// An image has a single time step, so this is also its time geometry.
class ImageGeometry {
public:
    using Dims = std::array<int, 3>;

    ImageGeometry() = default;
    ImageGeometry(const Vec3& origin, const Mat3& direction, const Vec3& spacing, const Dims& dims);

    // Axis 0 along right, axis 1 along down, slices stacked along right x down.
    static ImageGeometry fromPlane(const Vec3& origin, const Vec3& right, const Vec3& down,
                                   const Vec3& spacing, const Dims& dims);

    const Vec3& origin() const { return origin_; }
    const Mat3& direction() const { return direction_; }
    const Vec3& spacing() const { return spacing_; }
    const Dims& dims() const { return dims_; }
    Vec3 axis(int a) const { return direction_.column(a); }
    int timeSteps() const { return 1; }

    Vec3 indexToWorld(const Vec3& index) const;
    // The continuous index of a world point.
    Vec3 worldToIndex(const Vec3& world) const;
    // Every continuous index within [-0.5, dim - 0.5], with 1e-6 voxel of tolerance; never
    // for a geometry without an inverse (a zero spacing).
    bool isInside(const Vec3& world) const;
    // The world point of the middle of the voxel grid.
    Vec3 centre() const;
    // The eight corners of the box that the voxels fill (half a voxel beyond the outer centres).
    std::array<Vec3, 8> corners() const;
    // The distance between sample planes along the unit normal n: 1 / |(R^T n) / spacing|.
    double spacingAlong(const Vec3& n) const;

    bool operator==(const ImageGeometry&) const = default;

private:
    Vec3 origin_;
    Mat3 direction_;
    Vec3 spacing_{1, 1, 1};
    Dims dims_{1, 1, 1};
    Mat3 worldToIndex_;
};

}  // namespace velk::img
