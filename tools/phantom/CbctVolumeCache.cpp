/*
 * Adapts the CBCT phantom to the general volume cache writer. It computes the volume up front,
 * copies the grid geometry across and supplies a callback that reads voxels by index.
 */
#include "tools/phantom/CbctVolumeCache.h"

#include <memory>

#include "tools/phantom/VolumeCacheWriter.h"

namespace velk::phantom {

nlohmann::json WriteCbctVolumeCache(const std::filesystem::path& dir, const CbctSpec& cbct,
                                    const std::string& studyInstanceUID, int slicesPerChunk) {
    const auto volume = std::make_shared<const std::vector<std::int16_t>>(CbctVolume(cbct));
    const CbctGeometry g = GeometryOf(cbct);
    VolumeCacheSpec spec;
    spec.studyInstanceUID = studyInstanceUID;
    spec.dtype = "int16";
    spec.dimensions = cbct.dimensions;
    spec.spacing = cbct.spacing;
    spec.origin = g.origin;
    spec.direction = {g.row[0],    g.row[1],    g.row[2],    g.column[0], g.column[1],
                      g.column[2], g.normal[0], g.normal[1], g.normal[2]};
    spec.slicesPerChunk = slicesPerChunk;
    const int nx = cbct.dimensions[0];
    const int ny = cbct.dimensions[1];
    // The callback shares ownership of the volume, so the voxels live as long as a copy of it
    // does. The index follows CbctVolume's order, x fastest.
    spec.int16Source = [volume, nx, ny](int x, int y, int z) {
        return (*volume)[(static_cast<std::size_t>(z) * ny + y) * nx + x];
    };
    return WriteVolumeCache(dir, spec);
}

}  // namespace velk::phantom
