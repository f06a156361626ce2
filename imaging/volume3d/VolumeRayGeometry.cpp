/*
 * Turns a camera and a placed volume into per-pixel rays measured in voxel indices. The
 * constructor does all the VTK work once, reducing it to plain matrices, the eye, the light
 * direction and the box limits. After that each ray is found by unprojecting a pixel at two
 * depths, carrying the line into index space and clipping it to the box. Ray queries only read
 * these members, so one geometry can serve several threads.
 */
#include "imaging/volume3d/VolumeRayGeometry.h"

#include "imaging/core/Image.h"

#include <vtkCamera.h>
#include <vtkMatrix4x4.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::img {

namespace {

void copyInto(const vtkMatrix4x4& matrix, double (&to)[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            to[r][c] = matrix.GetElement(r, c);
        }
    }
}

// Full homogeneous transform, including the translation. The divide by w matters for unprojecting
// through a perspective matrix; for an affine matrix w is 1 and changes nothing. A zero w is
// replaced by 1, so no division by zero arises.
std::array<double, 3> transformPoint(const double (&m)[4][4], const std::array<double, 3>& p) {
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
    }
    const double w = out[3] != 0.0 ? out[3] : 1.0;
    return {out[0] / w, out[1] / w, out[2] / w};
}

// Leaves out the translation column, since a direction must not move with the volume's position.
std::array<double, 3> transformVector(const double (&m)[4][4], const std::array<double, 3>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// A zero vector stays zero instead of becoming NaN, for instance when two unprojected points
// coincide.
std::array<double, 3> normalised(const std::array<double, 3>& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return length > 0.0 ? std::array<double, 3>{v[0] / length, v[1] / length, v[2] / length}
                        : std::array<double, 3>{0.0, 0.0, 0.0};
}

}  // namespace

VolumeRayGeometry::VolumeRayGeometry(vtkCamera& camera, const vtkMatrix4x4& placement,
                                     const Image& image, int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      parallel_(camera.GetParallelProjection() != 0) {
    // Only the rays' directions come from the projection, so any clipping range in front
    // of the camera serves; a copy keeps the request's camera as it was.
    auto projection = vtkSmartPointer<vtkCamera>::New();
    projection->DeepCopy(&camera);
    // The floor keeps the near and far planes positive and apart, which the matrix inversion below
    // depends on.
    const double distance = std::max(projection->GetDistance(), 1e-6);
    projection->SetClippingRange(0.5 * distance, 2.0 * distance);
    auto toWorld = vtkSmartPointer<vtkMatrix4x4>::New();
    // The depth range -1 to 1 must match the two depths that ray() unprojects.
    vtkMatrix4x4::Invert(projection->GetCompositeProjectionTransformMatrix(
                             static_cast<double>(width_) / height_, -1.0, 1.0),
                         toWorld);
    copyInto(*toWorld, ndcToWorld_);
    projection->GetPosition(eye_.data());

    std::array<double, 3> focal{};
    projection->GetFocalPoint(focal.data());
    const auto light = normalised({eye_[0] - focal[0], eye_[1] - focal[1], eye_[2] - focal[2]});
    towardLight_ = {static_cast<float>(light[0]), static_cast<float>(light[1]),
                    static_cast<float>(light[2])};

    auto indexToWorld = vtkSmartPointer<vtkMatrix4x4>::New();
    indexToWorld->DeepCopy(&placement);
    const Vec3& spacing = image.geometry().spacing();
    // Scales column c by the spacing of axis c, so one index step becomes one voxel width; the
    // translation column stays as copied, being in world units already.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            indexToWorld->SetElement(r, c, placement.GetElement(r, c) * spacing[c]);
        }
    }
    auto worldToIndex = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Invert(indexToWorld, worldToIndex);
    copyInto(*worldToIndex, worldToIndex_);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Row and column are swapped on purpose: this transposes the inverse, as gradients
            // need under uneven spacing.
            gradientToWorld_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                static_cast<float>(worldToIndex_[c][r]);
        }
        // Voxel centres sit at whole indices, so 512 voxels span 0 to 511.
        boxHigh_[static_cast<std::size_t>(r)] = image.dims()[static_cast<std::size_t>(r)] - 1;
    }
}

std::array<double, 3> VolumeRayGeometry::unproject(double ndcX, double ndcY, double ndcZ) const {
    return transformPoint(ndcToWorld_, {ndcX, ndcY, ndcZ});
}

VolumeRayGeometry::Ray VolumeRayGeometry::ray(int x, int y) const {
    // The half puts the ray through the pixel's centre: with a width of 4, x = 0 gives -0.75 and x
    // = 3 gives 0.75. y is flipped because row 0 is the top, where NDC is +1.
    const double ndcX = 2.0 * (x + 0.5) / width_ - 1.0;
    const double ndcY = 1.0 - 2.0 * (y + 0.5) / height_;
    const auto near = unproject(ndcX, ndcY, -1.0);
    const auto far = unproject(ndcX, ndcY, 1.0);
    const auto direction = normalised({far[0] - near[0], far[1] - near[1], far[2] - near[2]});
    // Behind a perspective camera nothing shows; a parallel one sees along the whole line.
    const auto origin = transformPoint(worldToIndex_, parallel_ ? near : eye_);
    // Not normalised again: the direction has unit length in the world, so t stays in millimetres.
    // Along an axis with 0.5 mm spacing the step is 2 indices per millimetre.
    const auto step = transformVector(worldToIndex_, direction);
    double enter = parallel_ ? -std::numeric_limits<double>::infinity() : 0.0;
    double exit = std::numeric_limits<double>::infinity();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The ray runs along this pair of faces, so dividing would blow up. It either misses for
        // good or this axis sets no limit.
        if (std::abs(step[axis]) < 1e-12) {
            if (origin[axis] < 0.0 || origin[axis] > boxHigh_[axis]) {
                return Ray{{}, {}, 0.0f, -1.0f};
            }
            continue;
        }
        // Where the ray crosses the two faces of this axis: origin -10, step 2 and a high of 99
        // give 5 and 54.5. A negative step yields them in reverse, hence the swap.
        double t0 = -origin[axis] / step[axis];
        double t1 = (boxHigh_[axis] - origin[axis]) / step[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
    }
    // Written as a negation so that NaN counts as a miss too. Infinite limits remain when no axis
    // bounded the ray, as with a zero direction.
    if (!(exit >= enter) || !std::isfinite(enter) || !std::isfinite(exit)) {
        return Ray{{}, {}, 0.0f, -1.0f};
    }
    Ray ray;
    // From the entry on, so that float positions stay as exact as the voxels are fine.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        ray.origin[axis] = static_cast<float>(origin[axis] + enter * step[axis]);
        ray.step[axis] = static_cast<float>(step[axis]);
    }
    ray.enter = 0.0f;
    ray.exit = static_cast<float>(exit - enter);
    return ray;
}

}  // namespace velk::img
