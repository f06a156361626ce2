/*
 * Adds up sizes and counts over the listing of one scope; a missing cache directory gives zeros,
 * an invalid scope throws.
 */
#include "storage/ViewerCacheUsage.h"

#include "storage/ViewerCacheEntries.h"
#include "storage/ViewerStorageScope.h"

namespace velk {

ViewerCacheUsage GetViewerCacheUsage(const std::filesystem::path& cacheRoot, const QString& scope) {
    ViewerCacheUsage usage;
    for (const auto& entry : ListViewerCacheEntries(ResolveScopedCacheRoot(cacheRoot, scope))) {
        usage.bytes += entry.bytes;
        ++usage.studies;
    }
    return usage;
}

}  // namespace velk
