#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

struct ChunkEntry {
    std::int32_t index = 0;
    std::int32_t startSlice = 0;
    std::int32_t endSlice = 0;  // inclusive
    std::uint64_t compressedByteLength = 0;
    std::uint64_t uncompressedByteLength = 0;
    std::optional<std::string> sha256;  // as written, either case
    std::string compression = "gzip";
};

struct VolumeManifest {
    std::string version;
    std::string studyInstanceUID;
    std::string dtype;
    std::array<std::int32_t, 3> dimensions{};
    std::array<double, 3> spacing{};
    std::array<double, 3> origin{};
    std::array<double, 9> direction{};
    std::vector<ChunkEntry> chunks;  // manifest order
    std::optional<std::uint64_t> totalCompressedByteLength;
    std::optional<std::uint64_t> totalUncompressedByteLength;
};

// True only for an exact, case-sensitive match with a supported version.
bool IsSupportedManifestVersion(std::string_view version);

// "chunk-<index>.bin.gz", the index in plain decimal.
std::string ChunkFileName(const ChunkEntry& chunk);

}  // namespace velk
