#pragma once

#include <array>

class vtkCamera;
class vtkMatrix4x4;

namespace velk::img {

class Image;

// The rays of a frame in the volume's index space: through the centre of each pixel of a
// width x height picture (top row first) from a camera, into a volume placed in the world by
// placement (index space scaled by the spacing, turned and moved), clipped to the box of its
// voxel centres. A ray's parameter is the distance along it in millimetres.
class VolumeRayGeometry {
public:
    using Vec3f = std::array<float, 3>;

    struct Ray {
        Vec3f origin{};  // index space, at t = 0
        Vec3f step{};    // index space, per millimetre
        float enter = 0.0f;
        float exit = 0.0f;  // the ray misses the box when exit < enter
    };

    VolumeRayGeometry(vtkCamera& camera, const vtkMatrix4x4& placement, const Image& image,
                      int width, int height);

    Ray ray(int x, int y) const;
    // From an index-space gradient to its world-space one: the inverse transpose of the
    // index-to-world matrix, row by row.
    const std::array<Vec3f, 3>& gradientToWorld() const { return gradientToWorld_; }
    // The unit vector from the volume to the camera's headlight.
    const Vec3f& towardLight() const { return towardLight_; }

private:
    std::array<double, 3> unproject(double ndcX, double ndcY, double ndcZ) const;

    int width_;
    int height_;
    bool parallel_;
    std::array<double, 3> eye_{};
    double ndcToWorld_[4][4]{};
    double worldToIndex_[4][4]{};
    std::array<double, 3> boxHigh_{};
    std::array<Vec3f, 3> gradientToWorld_{};
    Vec3f towardLight_{};
};

}  // namespace velk::img
