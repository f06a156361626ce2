/*
 * Lists the study directories of a scoped cache with the age and size that the cache policy and
 * the usage totals work from; errors on one entry are absorbed there, so an unreadable study does
 * not end the listing.
 */
#include "storage/ViewerCacheEntries.h"

#include <sys/stat.h>

#include <limits>
#include <system_error>

#include "storage/FileTime.h"

namespace velk {

namespace {

std::int64_t LastWriteTime(const std::filesystem::path& dir) {
    struct stat info {};
    // The smallest value makes a directory that cannot be examined sort as the oldest.
    if (::lstat(dir.c_str(), &info) != 0) return std::numeric_limits<std::int64_t>::min();
    return FileTimeFromTimespec(info.st_mtim);
}

std::uint64_t RegularFileBytes(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    std::uint64_t sum = 0;
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        // symlink_status judges the link itself, so a link to a file adds nothing.
        if (!fs::is_regular_file(it->symlink_status(entryError))) continue;
        const std::uintmax_t size = it->file_size(entryError);
        if (entryError) continue;
        // A size that would overflow the sum is left out rather than wrapping it.
        if (size <= std::numeric_limits<std::uint64_t>::max() - sum) sum += size;
    }
    return sum;
}

}  // namespace

std::vector<ViewerCacheEntry> ListViewerCacheEntries(const std::filesystem::path& scopedRoot) {
    namespace fs = std::filesystem;
    std::vector<ViewerCacheEntry> entries;
    std::error_code ec;
    if (!fs::is_directory(scopedRoot, ec)) return entries;
    fs::directory_iterator it(scopedRoot, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        if (it->is_symlink(entryError) || !it->is_directory(entryError)) continue;
        entries.push_back({it->path(), LastWriteTime(it->path()), RegularFileBytes(it->path())});
    }
    return entries;
}

}  // namespace velk
