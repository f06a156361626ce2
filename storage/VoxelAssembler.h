#pragma once

#include <filesystem>

#include "storage/IntegrityChecker.h"
#include "storage/VELKVolumeData.h"
#include "storage/VolumeManifest.h"

namespace velk {

// Inflates every chunk of a validated manifest straight into its place in one voxel buffer.
// Chunks are inflated by a few threads; their log lines and the first failure still come in
// manifest order. Failures throw VELKError.
class VoxelAssembler {
public:
    static VELKVolumeData Assemble(const VolumeManifest& manifest,
                                   const std::filesystem::path& studyDir,
                                   const IntegrityReport& report);
};

}  // namespace velk
