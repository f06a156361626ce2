#pragma once

#include "imaging/core/Image.h"

#include <cstdint>
#include <vector>

namespace velk {

// Intensity figures over the sample points that gave a value; all zero when none did.
struct VoxelStatistics {
    std::int32_t count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double standardDeviation = 0.0;  // population, divisor count
};

// The voxel nearest the world point, halves rounding upward; false, with value untouched, without
// an image, outside its voxels or on a non-finite voxel.
bool SampleVoxelValue(const img::Image* image, const img::Vec3& world, double& value);

VoxelStatistics SampleStatistics(const img::Image* image, const std::vector<img::Vec3>& points);

}  // namespace velk
