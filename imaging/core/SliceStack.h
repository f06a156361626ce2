#pragma once

#include "imaging/core/ImageGeometry.h"
#include "imaging/core/PlaneGeometry.h"
#include "imaging/core/ViewDirection.h"

namespace velk::img {

// The planes a view pages through: plane 0, then one step along its normal per slice. All
// planes share plane 0's in-plane frame, so paging never moves the picture sideways.
class SliceStack {
public:
    SliceStack() = default;
    SliceStack(const PlaneGeometry& first, double step, int count);

    // Axial u = X, v = -Y; coronal u = X, v = Z; sagittal u = Y, v = Z, where X, Y, Z are
    // the box axes most parallel to the world axes (with their signs) and n = u x v. One
    // slice per voxel layer, slice 0 at the -n end. Original gives original(box, true, false).
    static SliceStack standard(const ImageGeometry& box, ViewDirection direction);
    // The image's own axes: u = axis 0, v = -axis 1 (row 0 at the top, as the image is
    // stored); the back side negates u, rotated negates u and v.
    static SliceStack original(const ImageGeometry& box, bool frontSide, bool rotated);
    // Oblique planes with the given axes through centre, stepped by the box's spacing along
    // the normal, as many as cross the box; centre lies exactly on one of them.
    static SliceStack reoriented(const Vec3& centre, const Vec3& u, const Vec3& v,
                                 const ImageGeometry& box);

    int count() const { return count_; }
    double step() const { return step_; }
    const Vec3& normal() const { return first_.normal(); }
    // Plane k (not clamped).
    PlaneGeometry plane(int k) const { return first_.translated(k * step_); }
    // The continuous slice number of a world point.
    double sliceOf(const Vec3& world) const { return first_.signedDistance(world) / step_; }
    // The nearest slice to a world point, clamped to the stack.
    int nearestSlice(const Vec3& world) const;

    bool operator==(const SliceStack&) const = default;

private:
    static SliceStack alongAxis(const ImageGeometry& box, const Vec3& u, const Vec3& v, int axis);
    static SliceStack framed(const Vec3& reference, const Vec3& u, const Vec3& v, double step,
                             double firstOffset, int count, const ImageGeometry& box);

    PlaneGeometry first_;
    double step_ = 1.0;
    int count_ = 1;
};

}  // namespace velk::img
