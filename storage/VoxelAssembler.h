#pragma once

#include <filesystem>

#include "storage/IntegrityChecker.h"
#include "storage/ReaderOptions.h"
#include "storage/VELKVolumeData.h"
#include "storage/VolumeManifest.h"

namespace velk {

// Inflates every chunk of a validated manifest straight into its place in one voxel buffer.
// Chunks are inflated by a few threads, each run of voxels told to onVoxelsInflated as soon as
// it is in place; their log lines and the first failure still come in manifest order.
// Failures throw VELKError.
class VoxelAssembler {
public:
    static VELKVolumeData Assemble(const VolumeManifest& manifest,
                                   const std::filesystem::path& studyDir,
                                   const IntegrityReport& report,
                                   const VoxelsInflatedObserver& onVoxelsInflated = {});
};

}  // namespace velk
