#pragma once

#include "imaging/core/Image.h"
#include "imaging/core/PixelType.h"
#include "storage/VELKVolumeData.h"

#include <optional>
#include <string>
#include <utility>

namespace velk {

// "int16" or "float32"; any other dtype throws std::invalid_argument.
img::PixelType PixelTypeForDtype(const std::string& dtype);

// The volume as a 3D image of one time step: axis 0 along direction[0..2], axis 1 along
// direction[3..5], slices stacked along their cross product at spacing[2], voxel 0 centred
// at the origin. Null when the buffer is empty, a dimension is below 1 or the buffer size
// does not match the dimensions. The image takes over the voxels of a volume passed as an
// rvalue (nothing is copied; the volume keeps an empty buffer) and copies those of any other.
// knownRange is the voxels' value range when the loader gathered it as it decoded them.
img::ImagePtr ToMitkImage(VELKVolumeData&& volume,
                          std::optional<std::pair<double, double>> knownRange = std::nullopt);
img::ImagePtr ToMitkImage(const VELKVolumeData& volume);

}  // namespace velk
