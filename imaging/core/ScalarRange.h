#pragma once

#include "imaging/core/PixelType.h"

#include <cstddef>
#include <limits>
#include <mutex>
#include <utility>

namespace velk::img {

// The smallest and the largest of count voxels of type at first, NaNs left out, a study-sized
// run split between a few threads; (0, 0) when only NaNs are left.
std::pair<double, double> ScalarRangeOf(PixelType type, const std::byte* first, std::size_t count);

// The same range gathered from the parts of a buffer as they are decoded, on any threads, each
// part while it is still in the processor's cache.
class ScalarRangeGatherer {
public:
    explicit ScalarRangeGatherer(PixelType type) : type_(type) {}

    // Adds the voxels of a part; byteCount is a whole number of them.
    void add(const std::byte* bytes, std::size_t byteCount);
    // How many bytes were added, so that the caller can tell the whole buffer was.
    std::size_t coveredBytes() const;
    // As ScalarRangeOf gives it for all that was added.
    std::pair<double, double> range() const;

private:
    PixelType type_;
    mutable std::mutex mutex_;
    double low_ = std::numeric_limits<double>::infinity();
    double high_ = -std::numeric_limits<double>::infinity();
    std::size_t coveredBytes_ = 0;
};

}  // namespace velk::img
