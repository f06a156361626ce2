/*
 * Checks and holds an immutable voxel buffer and reads values from it by index or world point.
 * World lookups first test the bounds, then convert to a continuous index and either round it or
 * blend the eight surrounding voxels. Each read goes through valueAtLinear(), which turns the
 * stored type into double. The value range is the only state filled in later, guarded by a once
 * flag so that concurrent readers can share the image.
 */
#include "imaging/core/Image.h"

#include "imaging/core/ScalarRange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace velk::img {

std::size_t Image::expectedBytes(PixelType type, const ImageGeometry::Dims& dims) {
    std::size_t bytes = bytesPerVoxel(type);
    for (const int d : dims) {
        // A negative dimension counts as 0 and makes the whole size 0, instead of wrapping to a
        // huge unsigned number.
        bytes *= static_cast<std::size_t>(std::max(d, 0));
    }
    return bytes;
}

namespace {

// The vector's bytes, kept alive by the vector itself.
Image::Voxels VoxelsOf(const Image::Buffer& buffer) {
    return buffer ? Image::Voxels(buffer, buffer->data()) : nullptr;
}

}  // namespace

Image::Image(PixelType type, const ImageGeometry& geometry, Buffer buffer,
             std::optional<VoiWindow> voiWindow)
    : Image(type, geometry, VoxelsOf(buffer), buffer ? buffer->size() : 0, voiWindow) {}

// The byte count tests the member voxels_, since the parameter has been moved from by then;
// voxels_ must therefore stay declared before byteCount_.
Image::Image(PixelType type, const ImageGeometry& geometry, Voxels voxels, std::size_t byteCount,
             std::optional<VoiWindow> voiWindow,
             std::optional<std::pair<double, double>> knownRange)
    : type_(type),
      geometry_(geometry),
      voxels_(std::move(voxels)),
      byteCount_(voxels_ ? byteCount : 0),
      voiWindow_(voiWindow) {
    for (const int d : geometry_.dims()) {
        if (d < 1) {
            throw std::invalid_argument("image dimension below 1");
        }
    }
    // A zero, negative or non-finite step has no inverse: no voxel would have a place.
    const Vec3& spacing = geometry_.spacing();
    for (const double step : {spacing.x, spacing.y, spacing.z}) {
        if (!std::isfinite(step) || step <= 0.0) {
            throw std::invalid_argument("image spacing must be positive: " + std::to_string(step));
        }
    }
    const std::size_t expected = expectedBytes(type_, geometry_.dims());
    if (!voxels_ || byteCount_ != expected) {
        throw std::invalid_argument("image buffer holds " + std::to_string(byteCount_) +
                                    " bytes, expected " + std::to_string(expected));
    }
    if (knownRange) {
        // Uses up the same flag that scalarRange() waits on, so a range handed over here is never
        // recomputed. It is taken as given, not compared with the voxels.
        std::call_once(rangeOnce_, [this, &knownRange] { range_ = *knownRange; });
    }
}

std::size_t Image::voxelCount() const {
    // The cast comes first so that the products are formed in size_t rather than int.
    return static_cast<std::size_t>(dims()[0]) * dims()[1] * dims()[2];
}

std::pair<double, double> Image::scalarRange() const {
    // The first caller scans all voxels while other threads asking at that moment wait for its
    // result.
    std::call_once(rangeOnce_, [this] { range_ = ScalarRangeOf(type_, data(), voxelCount()); });
    return range_;
}

double Image::valueAtLinear(std::size_t offset) const {
    // The tag is a pointer used only for its type; its pointee is the voxel type.
    return withPixelType(type_, [this, offset](auto tag) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(tag)>>;
        T value;
        std::memcpy(&value, data() + offset * sizeof(T), sizeof(T));
        return static_cast<double>(value);
    });
}

double Image::valueAtIndex(int i, int j, int k) const {
    const auto& d = dims();
    // With dims 4 x 3 x 2, voxel (1,2,1) is at (1 * 3 + 2) * 4 + 1 = 21, and the last voxel
    // (3,2,1) is at 23.
    return valueAtLinear((static_cast<std::size_t>(k) * d[1] + j) * d[0] + i);
}

double Image::trilinear(const Vec3& index) const {
    const auto& d = dims();
    int lower[3];
    int upper[3];
    double weight[3];
    for (int a = 0; a < 3; ++a) {
        // Within half a voxel of the border the nearest slab is repeated.
        const double clamped = std::clamp(index[a], 0.0, static_cast<double>(d[a] - 1));
        // Index 3.25 gives lower 3, upper 4 and weight 0.25. On an axis of 10 voxels, 9.3 is
        // clamped to 9, so lower and upper are both 9 and the weight is 0.
        lower[a] = static_cast<int>(std::floor(clamped));
        upper[a] = std::min(lower[a] + 1, d[a] - 1);
        weight[a] = clamped - lower[a];
    }
    double sum = 0.0;
    for (int c = 0; c < 8; ++c) {
        // Each bit of c picks the upper neighbour on one axis: c = 5 is upper x, lower y, upper z.
        const bool ux = c & 1, uy = c & 2, uz = c & 4;
        const double w = (ux ? weight[0] : 1 - weight[0]) * (uy ? weight[1] : 1 - weight[1]) *
                         (uz ? weight[2] : 1 - weight[2]);
        // Skips needless reads, and keeps an infinite voxel of weight 0 from turning the sum into
        // NaN. At a whole index only one voxel is read.
        if (w != 0.0) {
            sum += w * valueAtIndex(ux ? upper[0] : lower[0], uy ? upper[1] : lower[1],
                                    uz ? upper[2] : lower[2]);
        }
    }
    return sum;
}

std::optional<double> Image::valueAtWorld(const Vec3& world, Interpolation interpolation) const {
    // Also turns away non-finite indices, which the rounding and clamping below could not handle.
    if (!geometry_.isInside(world)) {
        return std::nullopt;
    }
    const Vec3 index = geometry_.worldToIndex(world);
    if (interpolation == Interpolation::Linear) {
        return trilinear(index);
    }
    const auto& d = dims();
    const auto nearest = [&](int a) {
        // Border points can round outside the grid: with 10 voxels, 9.5 rounds to 10 and is
        // clamped to 9.
        return std::clamp(static_cast<int>(std::lround(index[a])), 0, d[a] - 1);
    };
    return valueAtIndex(nearest(0), nearest(1), nearest(2));
}

}  // namespace velk::img
