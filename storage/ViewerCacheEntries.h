#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace velk {

// One study directory of a scoped viewer cache.
struct ViewerCacheEntry {
    std::filesystem::path path;
    std::int64_t lastWriteTime = 0;  // file time: 100-ns units since 1601-01-01 UTC
    std::uint64_t bytes = 0;         // regular files below it, links not followed
};

// The study directories directly below the scoped root, in directory order. Symbolic links
// are never listed nor followed; problems shrink the list or the sizes instead of throwing.
std::vector<ViewerCacheEntry> ListViewerCacheEntries(const std::filesystem::path& scopedRoot);

}  // namespace velk
