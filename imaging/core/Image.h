#pragma once

#include "imaging/core/ImageGeometry.h"
#include "imaging/core/PixelType.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velk::img {

// The display window that came with the source data.
struct VoiWindow {
    double centre = 0.0;
    double width = 0.0;
    bool operator==(const VoiWindow&) const = default;
};

enum class Interpolation { Nearest, Linear };

// A scalar image of one time step: an immutable voxel buffer (x fastest, then y, then z)
// shared between every holder, and where it lies in the world. Safe to read from any thread.
class Image {
public:
    using Buffer = std::shared_ptr<const std::vector<std::byte>>;
    // The voxel bytes as the image shares them; a loader hands over a buffer it allocated
    // without zeroing, since it writes every voxel.
    using Voxels = std::shared_ptr<const std::byte[]>;

    // dims x bytes per voxel: the only buffer size an image accepts.
    static std::size_t expectedBytes(PixelType type, const ImageGeometry::Dims& dims);

    // Throws std::invalid_argument when the buffer is missing or its size is not
    // expectedBytes(type, geometry.dims()), or a dimension is below 1.
    Image(PixelType type, const ImageGeometry& geometry, Buffer buffer,
          std::optional<VoiWindow> voiWindow = std::nullopt);
    // The same for voxels of byteCount bytes; a loader that gathered their value range while
    // it decoded them hands it over as knownRange.
    Image(PixelType type, const ImageGeometry& geometry, Voxels voxels, std::size_t byteCount,
          std::optional<VoiWindow> voiWindow = std::nullopt,
          std::optional<std::pair<double, double>> knownRange = std::nullopt);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    PixelType pixelType() const { return type_; }
    const ImageGeometry& geometry() const { return geometry_; }
    const ImageGeometry::Dims& dims() const { return geometry_.dims(); }
    std::size_t voxelCount() const;
    // Shared with every image made from them.
    const Voxels& sharedVoxels() const { return voxels_; }
    std::size_t byteCount() const { return byteCount_; }
    const std::byte* data() const { return voxels_.get(); }
    template <typename T>
    const T* voxels() const {
        return reinterpret_cast<const T*>(voxels_.get());
    }
    const std::optional<VoiWindow>& voiWindow() const { return voiWindow_; }

    // {min, max} over every voxel, computed on first use unless it came with the voxels.
    std::pair<double, double> scalarRange() const;
    // The value of voxel (i,j,k); the index must lie inside the image.
    double valueAtIndex(int i, int j, int k) const;
    // The value at a world point, or nothing outside the image.
    std::optional<double> valueAtWorld(const Vec3& world, Interpolation interpolation) const;

private:
    double valueAtLinear(std::size_t offset) const;
    double trilinear(const Vec3& index) const;

    PixelType type_;
    ImageGeometry geometry_;
    Voxels voxels_;
    std::size_t byteCount_ = 0;
    std::optional<VoiWindow> voiWindow_;
    mutable std::once_flag rangeOnce_;
    mutable std::pair<double, double> range_{0.0, 0.0};
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace velk::img
