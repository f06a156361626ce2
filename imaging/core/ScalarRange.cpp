#include "imaging/core/ScalarRange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace velk::img {

namespace {

// A gathered range as it is reported: (0, 0) when nothing but NaNs was seen.
std::pair<double, double> Reported(double low, double high) {
    return low <= high ? std::pair{low, high} : std::pair{0.0, 0.0};
}

// The smallest and the largest value of a run, NaNs left out: (+inf, -inf) when nothing is left.
// The pass over integers has no branch, so that it runs at memory speed.
template <typename T>
std::pair<double, double> PartialRangeOf(const T* first, std::size_t count) {
    if constexpr (std::is_floating_point_v<T>) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const T* p = first; p != first + count; ++p) {
            const double value = static_cast<double>(*p);
            if (std::isnan(value)) continue;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        return {low, high};
    } else {
        if (count == 0) {
            return {std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};
        }
        // Blocks of a fixed length, so that the compiler turns their loop into vector
        // instructions; the rest one by one.
        constexpr std::size_t kBlock = 256;
        T low = std::numeric_limits<T>::max();
        T high = std::numeric_limits<T>::lowest();
        std::size_t i = 0;
        for (; i + kBlock <= count; i += kBlock) {
            const T* block = first + i;
            for (std::size_t j = 0; j < kBlock; ++j) {
                low = std::min(low, block[j]);
                high = std::max(high, block[j]);
            }
        }
        for (; i < count; ++i) {
            low = std::min(low, first[i]);
            high = std::max(high, first[i]);
        }
        return {static_cast<double>(low), static_cast<double>(high)};
    }
}

// Below this many voxels one thread is quicker than starting others.
constexpr std::size_t kParallelRangeVoxels = std::size_t{1} << 23;
constexpr unsigned kRangeThreads = 4;

// PartialRangeOf over the whole buffer, a study's volume split between a few threads: one
// thread alone does not draw the memory's bandwidth. (0, 0) when only NaNs are left.
template <typename T>
std::pair<double, double> RangeOf(const T* first, std::size_t count) {
    const unsigned threads =
        count < kParallelRangeVoxels
            ? 1u
            : std::clamp(std::thread::hardware_concurrency(), 1u, kRangeThreads);
    std::vector<std::pair<double, double>> parts(threads);
    const std::size_t share = count / threads;
    const auto run = [&](unsigned part) {
        const std::size_t begin = part * share;
        const std::size_t end = part + 1 == threads ? count : begin + share;
        parts[part] = PartialRangeOf(first + begin, end - begin);
    };
    std::vector<std::thread> helpers;
    for (unsigned part = 1; part < threads; ++part) {
        try {
            helpers.emplace_back(run, part);
        } catch (const std::system_error&) {
            run(part);  // no thread to be had: this one does that share too
        }
    }
    run(0);
    for (std::thread& helper : helpers) helper.join();
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const auto& [partLow, partHigh] : parts) {
        low = std::min(low, partLow);
        high = std::max(high, partHigh);
    }
    return Reported(low, high);
}

// range, a function of typed voxels, applied to count voxels of type at first.
template <typename F>
std::pair<double, double> TypedRange(PixelType type, const std::byte* first, std::size_t count,
                                     F&& range) {
    return withPixelType(type, [&](auto tag) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(tag)>>;
        return range(reinterpret_cast<const T*>(first), count);
    });
}

}  // namespace

std::pair<double, double> ScalarRangeOf(PixelType type, const std::byte* first, std::size_t count) {
    return TypedRange(type, first, count,
                      [](const auto* voxels, std::size_t n) { return RangeOf(voxels, n); });
}

void ScalarRangeGatherer::add(const std::byte* bytes, std::size_t byteCount) {
    const std::pair<double, double> part =
        TypedRange(type_, bytes, byteCount / bytesPerVoxel(type_),
                   [](const auto* voxels, std::size_t n) { return PartialRangeOf(voxels, n); });
    const std::lock_guard lock(mutex_);
    low_ = std::min(low_, part.first);
    high_ = std::max(high_, part.second);
    coveredBytes_ += byteCount;
}

std::size_t ScalarRangeGatherer::coveredBytes() const {
    const std::lock_guard lock(mutex_);
    return coveredBytes_;
}

std::pair<double, double> ScalarRangeGatherer::range() const {
    const std::lock_guard lock(mutex_);
    return Reported(low_, high_);
}

}  // namespace velk::img
