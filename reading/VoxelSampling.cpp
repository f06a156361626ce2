/*
 * Reads voxel values at world points and sums them up. A point is mapped to voxel indices, rounded
 * to the nearest voxel and refused if that lies outside the image; the statistics skip refused
 * points, so count may be less than the number of points passed in.
 */
#include "reading/VoxelSampling.h"

#include <cmath>

namespace velk {

bool SampleVoxelValue(const img::Image* image, const img::Vec3& world, double& value) {
    if (image == nullptr) {
        return false;
    }
    const img::Vec3 index = image->geometry().worldToIndex(world);
    const auto& dims = image->dims();
    int voxel[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        // No clamping: index dim - 0.5 rounds to dim, past the last voxel. A non-finite index
        // fails the comparison too.
        const double rounded = std::floor(index[a] + 0.5);
        // With 512 voxels, index 511.4 rounds to 511 and passes, 511.5 rounds to 512 and fails,
        // and -0.5 rounds to 0 and passes. The cast below relies on this check, as converting a
        // double outside the int range is undefined.
        if (!(rounded >= 0.0 && rounded < dims[a])) {
            return false;
        }
        voxel[a] = static_cast<int>(rounded);
    }
    const double sample = image->valueAtIndex(voxel[0], voxel[1], voxel[2]);
    // A NaN or infinite float voxel would poison every figure it enters.
    if (!std::isfinite(sample)) {
        return false;
    }
    value = sample;
    return true;
}

VoxelStatistics SampleStatistics(const img::Image* image, const std::vector<img::Vec3>& points) {
    VoxelStatistics statistics;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (const img::Vec3& point : points) {
        double value = 0.0;
        if (!SampleVoxelValue(image, point, value)) {
            continue;
        }
        // The first value seeds both ends; starting from 0 would report a minimum of 0 for
        // all-positive samples.
        if (statistics.count == 0) {
            statistics.minimum = value;
            statistics.maximum = value;
        }
        statistics.minimum = std::min(statistics.minimum, value);
        statistics.maximum = std::max(statistics.maximum, value);
        sum += value;
        sumOfSquares += value * value;
        ++statistics.count;
    }
    if (statistics.count > 0) {
        statistics.mean = sum / statistics.count;
        // Mean of the squares less the square of the mean: 2 and 4 give 20 / 2 - 3 * 3 = 1. For
        // nearly equal values rounding can take this just below 0, where sqrt would give NaN.
        const double variance = sumOfSquares / statistics.count - statistics.mean * statistics.mean;
        statistics.standardDeviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
    return statistics;
}

}  // namespace velk
