#pragma once

#include <cstddef>

namespace velk {

// Threads, the calling one included, that read, hash and inflate chunk files: a few hide the
// file reads behind the hashing and inflating without crowding the machine.
inline constexpr std::size_t kChunkFileThreads = 4;

}  // namespace velk
