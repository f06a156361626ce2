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

// The ranges of the blocks of block row (by, bz): a pass over the voxels of its slab.
template <typename T>
void rangesOfRow(const Image& image, const std::array<int, 3>& blocks, int by, int bz,
                 VolumeBlockGrid::Range* row) {
    const auto& dims = image.dims();
    const T* voxels = image.voxels<T>();
    const int cells = VolumeBlockGrid::kBlockCells;
    const int y0 = by * cells;
    const int y1 = std::min(dims[1] - 1, y0 + cells);
    const int z0 = bz * cells;
    const int z1 = std::min(dims[2] - 1, z0 + cells);
    std::vector<T> low(static_cast<std::size_t>(blocks[0]));
    std::vector<T> high(static_cast<std::size_t>(blocks[0]));
    bool first = true;
    for (int z = z0; z <= z1; ++z) {
        for (int y = y0; y <= y1; ++y) {
            const T* line = voxels + (static_cast<std::size_t>(z) * dims[1] + y) * dims[0];
            for (int bx = 0; bx < blocks[0]; ++bx) {
                const int x0 = bx * cells;
                const int x1 = std::min(dims[0] - 1, x0 + cells);
                const auto [lo, hi] = std::minmax_element(line + x0, line + x1 + 1);
                const auto b = static_cast<std::size_t>(bx);
                low[b] = first ? *lo : std::min(low[b], *lo);
                high[b] = first ? *hi : std::max(high[b], *hi);
            }
            first = false;
        }
    }
    for (int bx = 0; bx < blocks[0]; ++bx) {
        const auto b = static_cast<std::size_t>(bx);
        row[bx] = {static_cast<float>(low[b]), static_cast<float>(high[b])};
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
    // Central differences reach one voxel past a block: into its neighbours, which must hold
    // the same single value.
    uniform_.resize(ranges_.size());
    pool.run(rows, [&](int row) {
        const int by = row % blocks_[1];
        const int bz = row / blocks_[1];
        for (int bx = 0; bx < blocks_[0]; ++bx) {
            const Range& own = ranges_[indexOf(bx, by, bz)];
            bool uniform = own.low == own.high;
            for (int z = std::max(0, bz - 1); uniform && z <= std::min(blocks_[2] - 1, bz + 1);
                 ++z) {
                for (int y = std::max(0, by - 1); uniform && y <= std::min(blocks_[1] - 1, by + 1);
                     ++y) {
                    for (int x = std::max(0, bx - 1);
                         uniform && x <= std::min(blocks_[0] - 1, bx + 1); ++x) {
                        const Range& near = ranges_[indexOf(x, y, z)];
                        uniform = near.low == own.low && near.high == own.low;
                    }
                }
            }
            uniform_[indexOf(bx, by, bz)] = uniform ? 1 : 0;
        }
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
