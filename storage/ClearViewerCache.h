#pragma once

#include <QString>
#include <filesystem>

namespace velk {

// Removes the user's scoped cache with everything in it; a missing one is no error.
void ClearViewerCache(const std::filesystem::path& cacheRoot, const QString& scope);

}  // namespace velk
