#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velk {

// Where in the reader chain a VELKError arose.
enum VolumeCacheStage : std::uint32_t {
    Assembly = 1,
    Manifest = 2,
    ChunkFile = 3,
};

// The reader chain's exception; VolumeCacheReader::Load turns every one into a LoadError.
struct VELKError : std::runtime_error {
    VELKError(std::uint32_t stage, std::uint32_t code, std::string message,
              std::int32_t chunkIndex);

    std::uint32_t stage;
    std::uint32_t code;
    std::int32_t chunkIndex;
};

}  // namespace velk
