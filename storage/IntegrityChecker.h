#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ReaderOptions.h"
#include "storage/VolumeManifest.h"

namespace velk {

struct IntegrityReport {
    bool ok = false;
    std::uint32_t code = 0;
    std::int32_t chunkIndex = -1;
    std::string message;
    std::uint64_t sliceBytes = 0;
    std::uint64_t totalBytes = 0;
};

// Proves that a manifest describes a possible volume and that the study directory holds the
// promised chunk files, before any voxel is decompressed. Keeps no state.
class IntegrityChecker {
public:
    static IntegrityReport Validate(const VolumeManifest& manifest,
                                    const std::filesystem::path& studyDir,
                                    const ReaderOptions& options,
                                    std::string_view requestedStudyInstanceUID);

    static IntegrityReport Fail(std::uint32_t code, std::string message, std::int32_t chunkIndex);

    // 64 lowercase hex digits; throws std::runtime_error naming the failed step.
    static std::string ComputeChunkSha256(const std::filesystem::path& path);
};

// Exactly 64 ASCII hexadecimal digits, either case.
bool IsSha256Hex(std::string_view text);

// Ascending startSlice, then endSlice.
void SortChunksBySliceSpan(std::vector<const ChunkEntry*>& chunks);

}  // namespace velk
