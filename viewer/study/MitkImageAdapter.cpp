/*
 * Turns a decoded volume into an image object, handing the voxel buffer over without a copy when
 * the caller gives the volume up. The checks all run before the buffer is released, so a rejected
 * volume still holds its voxels. Bad sizes are logged and give null, while an unknown dtype
 * throws, so callers have two kinds of failure to handle.
 */
#include "viewer/study/MitkImageAdapter.h"

#include "core/Logger.h"

#include <stdexcept>
#include <utility>

namespace velk {
namespace {

constexpr const char* kComponent = "MitkImageAdapter";

}  // namespace

img::PixelType PixelTypeForDtype(const std::string& dtype) {
    if (dtype == "int16") {
        return img::PixelType::Int16;
    }
    if (dtype == "float32") {
        return img::PixelType::Float32;
    }
    // The exception passes straight through ToMitkImage, which has no handler for it.
    throw std::invalid_argument("MitkImageAdapter: unsupported dtype '" + dtype + "'");
}

img::ImagePtr ToMitkImage(VELKVolumeData&& volume,
                          std::optional<std::pair<double, double>> knownRange) {
    if (volume.voxels.empty()) {
        Logger::Instance().Warn(kComponent, "ToMitkImage called with empty buffer");
        return nullptr;
    }
    // Tested ahead of the byte count, since two negative dimensions multiply to a positive number:
    // -2 x -3 x 4 gives 24.
    for (int axis = 0; axis < 3; ++axis) {
        if (volume.dimensions[axis] < 1) {
            Logger::Instance().Error(kComponent, "ToMitkImage: invalid dimension " +
                                                     std::to_string(axis) + " = " +
                                                     std::to_string(volume.dimensions[axis]));
            return nullptr;
        }
    }
    const img::PixelType type = PixelTypeForDtype(volume.dtype);
    const img::ImageGeometry::Dims dims{volume.dimensions[0], volume.dimensions[1],
                                        volume.dimensions[2]};
    // A buffer of another size would be read past one of its ends.
    const std::size_t expected = img::Image::expectedBytes(type, dims);
    if (volume.voxels.size() != expected) {
        Logger::Instance().Error(kComponent, "ToMitkImage: voxel buffer holds " +
                                                 std::to_string(volume.voxels.size()) +
                                                 " bytes, expected " + std::to_string(expected));
        return nullptr;
    }
    const auto& d = volume.direction;
    const img::ImageGeometry geometry = img::ImageGeometry::fromPlane(
        {volume.origin[0], volume.origin[1], volume.origin[2]}, {d[0], d[1], d[2]},
        {d[3], d[4], d[5]}, {volume.spacing[0], volume.spacing[1], volume.spacing[2]}, dims);
    // release() leaves volume.voxels empty, so the size comparison above has to come first; from
    // here on the image owns the buffer.
    auto image = std::make_shared<const img::Image>(type, geometry,
                                                    img::Image::Voxels(volume.voxels.release()),
                                                    expected, std::nullopt, knownRange);
    // Of the volume just the voxels were given up, so its dtype and study UID can still be read.
    Logger::Instance().Info(kComponent, "ToMitkImage: converted volume " + std::to_string(dims[0]) +
                                            "\xC3\x97" + std::to_string(dims[1]) + "\xC3\x97" +
                                            std::to_string(dims[2]) + " dtype=" + volume.dtype +
                                            " study=" + volume.studyInstanceUID);
    return image;
}

img::ImagePtr ToMitkImage(const VELKVolumeData& volume) {
    // The copy is a temporary and so selects the rvalue overload; passing volume itself would call
    // this function again without end.
    return ToMitkImage(VELKVolumeData(volume));
}

}  // namespace velk
