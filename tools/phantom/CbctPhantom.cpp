/*
 * Samples the anatomy onto a regular voxel grid. GeometryOf places the grid, VoxelCentre maps
 * indices to millimetres, and CbctVolume stores the Hounsfield value of the tissue at each centre.
 * A voxel takes one tissue whole, with no blending at boundaries.
 */
#include "tools/phantom/CbctPhantom.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/phantom/CbctAnatomy.h"

namespace velk::phantom {

CbctGeometry GeometryOf(const CbctSpec& spec) {
    const double a = spec.obliqueDegrees * std::numbers::pi / 180.0;
    CbctGeometry g{
        {}, {1.0, 0.0, 0.0}, {0.0, std::cos(a), std::sin(a)}, {0.0, -std::sin(a), std::cos(a)}};
    const std::array<const std::array<double, 3>*, 3> axes{&g.row, &g.column, &g.normal};
    for (int d = 0; d < 3; ++d) {
        // Half the distance between the first and last voxel centres, not the outer faces: 256
        // voxels at 0.3 mm give 255 * 0.3 / 2 = 38.25 mm.
        const double half = (spec.dimensions[d] - 1) * spec.spacing[d] / 2.0;
        for (int c = 0; c < 3; ++c) g.origin[c] -= half * (*axes[d])[c];
    }
    return g;
}

std::array<double, 3> VoxelCentre(const CbctSpec& spec, const CbctGeometry& g, int i, int j,
                                  int k) {
    std::array<double, 3> p{};
    for (int c = 0; c < 3; ++c) {
        p[c] = g.origin[c] + i * spec.spacing[0] * g.row[c] + j * spec.spacing[1] * g.column[c] +
               k * spec.spacing[2] * g.normal[c];
    }
    return p;
}

std::vector<std::int16_t> CbctVolume(const CbctSpec& spec) {
    const auto [nx, ny, nz] = spec.dimensions;
    // Checked before the allocation, where a negative dimension would convert to a huge size.
    if (nx < 1 || ny < 1 || nz < 1 || nx > 4096 || ny > 4096 || nz > 4096)
        throw std::invalid_argument("CBCT dimensions must be between 1 and 4096");
    const CbctGeometry g = GeometryOf(spec);
    std::vector<std::int16_t> volume(static_cast<std::size_t>(nx) * ny * nz);
    std::size_t n = 0;
    for (int k = 0; k < nz; ++k) {
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                volume[n++] =
                    static_cast<std::int16_t>(Hounsfield(TissueAt(VoxelCentre(spec, g, i, j, k))));
            }
        }
    }
    return volume;
}

}  // namespace velk::phantom
