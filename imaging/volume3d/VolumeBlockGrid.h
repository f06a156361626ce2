#pragma once

#include "imaging/core/Image.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velk::img {

class VolumeTransferTables;
class WorkerPool;

// The least and greatest voxel of each block of kBlockCells^3 cells of an image, over the
// voxels its cells' values and central differences read (one more each side), so that every
// value interpolated inside a block lies in its range: a block whose range the opacity table
// leaves clear can be stepped over, and one of a single value has no gradient. About 1/64 of a
// byte per voxel.
class VolumeBlockGrid {
public:
    static constexpr int kBlockShift = 3;
    static constexpr int kBlockCells = 1 << kBlockShift;

    struct Range {
        float low = 0.0f;
        float high = 0.0f;
    };

    VolumeBlockGrid(const Image& image, WorkerPool& pool);

    const std::array<int, 3>& blocks() const { return blocks_; }
    // The block of cell (i, j, k).
    std::size_t blockOf(int i, int j, int k) const {
        return indexOf(i >> kBlockShift, j >> kBlockShift, k >> kBlockShift);
    }
    const Range& range(std::size_t block) const { return ranges_[block]; }
    // Whether the block and the voxels beside it hold one value: every sample inside it has
    // that value and no gradient.
    bool isUniform(std::size_t block) const { return ranges_[block].low == ranges_[block].high; }
    // One byte a block: 1 where some value in the block has opacity in tables.
    std::vector<std::uint8_t> visibleBlocks(const VolumeTransferTables& tables) const;

private:
    std::size_t indexOf(int bx, int by, int bz) const {
        return static_cast<std::size_t>(bx) +
               static_cast<std::size_t>(blocks_[0]) *
                   (static_cast<std::size_t>(by) +
                    static_cast<std::size_t>(blocks_[1]) * static_cast<std::size_t>(bz));
    }

    std::array<int, 3> blocks_{};
    std::vector<Range> ranges_;
};

}  // namespace velk::img
