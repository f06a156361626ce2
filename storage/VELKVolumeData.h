#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/VoxelBytes.h"

namespace velk {

// A decoded cache volume: slices in ascending order, rows x-fastest, voxels little-endian.
struct VELKVolumeData {
    VoxelBytes voxels;
    std::string dtype;
    std::array<std::int32_t, 3> dimensions{};
    std::array<double, 3> spacing{};
    std::array<double, 3> origin{};
    std::array<double, 9> direction{};
    std::string studyInstanceUID;
    std::string version;
};

}  // namespace velk
