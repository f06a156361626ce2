#pragma once

#include <QString>
#include <filesystem>

namespace velk {

// Marks a study directory of the scoped cache as just used: its last-write time becomes now.
void TouchViewerCacheStudy(const std::filesystem::path& cacheRoot, const QString& scope,
                           const QString& studyDirectoryName);

}  // namespace velk
