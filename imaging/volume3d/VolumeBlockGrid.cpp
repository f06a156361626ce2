#include "imaging/volume3d/VolumeBlockGrid.h"

#include "imaging/core/WorkerPool.h"
#include "imaging/volume3d/VolumeTransferTables.h"

#include <algorithm>

namespace velk::img {

namespace {

int blocksAlong(int voxels) {
    const int cells = std::max(1, voxels - 1);
    return (cells + VolumeBlockGrid::kBlockCells - 1) / VolumeBlockGrid::kBlockCells;
}

// The voxels [first, last] a block's range covers along an axis: its cells' corners and the
// voxels beside them that central differences read.
std::pair<int, int> spanOf(int block, int voxels) {
    const int first = block * VolumeBlockGrid::kBlockCells;
    return {std::max(0, first - 1), std::min(voxels - 1, first + VolumeBlockGrid::kBlockCells + 1)};
}

// The ranges of the blocks of block row (by, bz): a pass over the voxels of its slab. It
// allocates nothing, as it runs on the pool's workers.
template <typename T>
void rangesOfRow(const Image& image, const std::array<int, 3>& blocks, int by, int bz,
                 VolumeBlockGrid::Range* row) {
    const auto& dims = image.dims();
    const T* voxels = image.voxels<T>();
    const auto [y0, y1] = spanOf(by, dims[1]);
    const auto [z0, z1] = spanOf(bz, dims[2]);
    for (int bx = 0; bx < blocks[0]; ++bx) {
        const auto [x0, x1] = spanOf(bx, dims[0]);
        T low = voxels[(static_cast<std::size_t>(z0) * dims[1] + y0) * dims[0] + x0];
        T high = low;
        for (int z = z0; z <= z1; ++z) {
            for (int y = y0; y <= y1; ++y) {
                const T* line = voxels + (static_cast<std::size_t>(z) * dims[1] + y) * dims[0];
                const auto [lo, hi] = std::minmax_element(line + x0, line + x1 + 1);
                low = std::min(low, *lo);
                high = std::max(high, *hi);
            }
        }
        row[bx] = {static_cast<float>(low), static_cast<float>(high)};
    }
}

}  // namespace

VolumeBlockGrid::VolumeBlockGrid(const Image& image, WorkerPool& pool) {
    const auto& dims = image.dims();
    for (int axis = 0; axis < 3; ++axis) {
        blocks_[static_cast<std::size_t>(axis)] = blocksAlong(dims[static_cast<std::size_t>(axis)]);
    }
    ranges_.resize(static_cast<std::size_t>(blocks_[0]) * blocks_[1] * blocks_[2]);
    const int rows = blocks_[1] * blocks_[2];
    withPixelType(image.pixelType(), [&]<typename T>(const T*) {
        pool.run(rows, [&](int row) {
            rangesOfRow<T>(image, blocks_, row % blocks_[1], row / blocks_[1],
                           ranges_.data() + static_cast<std::size_t>(row) * blocks_[0]);
        });
    });
}

std::vector<std::uint8_t> VolumeBlockGrid::visibleBlocks(const VolumeTransferTables& tables) const {
    std::vector<std::uint8_t> visible(ranges_.size());
    for (std::size_t b = 0; b < ranges_.size(); ++b) {
        visible[b] = tables.anyOpaqueBetween(ranges_[b].low, ranges_[b].high) ? 1 : 0;
    }
    return visible;
}

}  // namespace velk::img
