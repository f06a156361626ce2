#pragma once

#include <QString>
#include <filesystem>

namespace velk {

// The private storage scope of one signed-in user: the first 24 lowercase hexadecimal
// characters of the SHA-256 of "organization|user" in UTF-8. Stable and safe as a file name.
QString MakeViewerStorageScope(const QString& organizationId, const QString& userId);

// The user's part of the viewer cache: the cache root joined with a checked scope.
std::filesystem::path ResolveScopedCacheRoot(const std::filesystem::path& cacheRoot,
                                             const QString& scope);

}  // namespace velk
