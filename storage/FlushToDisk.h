#pragma once

#include <filesystem>

namespace velk {

// Flushes a file's data, or a folder's entries, to the disk (fsync), so that what a rename
// publishes, or the rename itself, survives a power loss. Returns 0 or the errno.
int FlushToDisk(const std::filesystem::path& path) noexcept;

}  // namespace velk
