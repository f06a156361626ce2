/*
 * Recursively deletes the folder that the scope resolves to under the cache root and reports a
 * failure as an exception.
 */
#include "storage/ClearViewerCache.h"

#include <stdexcept>
#include <system_error>

#include "storage/ViewerStorageScope.h"

namespace velk {

void ClearViewerCache(const std::filesystem::path& cacheRoot, const QString& scope) {
    std::error_code ec;
    std::filesystem::remove_all(ResolveScopedCacheRoot(cacheRoot, scope), ec);
    if (ec) throw std::runtime_error("Unable to clear the viewer cache");
}

}  // namespace velk
