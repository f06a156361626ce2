#pragma once

#include <cstdint>
#include <string>

namespace velk {

// Why a volume-cache load failed; the outcome policy chooses its action by this code.
enum LoadErrorCode : std::uint32_t {
    UnsupportedVersion = 6,
    IntegrityFailed = 7,
    ChunkMissing = 8,
    SizeMismatch = 9,
    ChunkCorrupt = 10,
    LayoutInvalid = 11,
    ManifestUnavailable = 12,
};

// A failed cache load as handed back to the viewer.
struct LoadError {
    std::uint32_t code = 0;
    std::string message;
    std::int32_t chunkIndex = -1;
};

}  // namespace velk
