#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "storage/StudyArchiveRequest.h"

namespace velk {

inline constexpr char kStudyArchiveManifestName[] = "archive-manifest.json";
inline constexpr char kStudyArchiveVersion[] = "velk-study-archive.v2";

// The manifest of the request's instance files in dir: id, size and SHA-256 of each.
nlohmann::json BuildStudyArchiveManifest(const std::filesystem::path& dir,
                                         const StudyArchiveRequest& request);

// Writes the manifest to a temporary name in dir (0600) and renames it into place.
void WriteStudyArchiveManifest(const std::filesystem::path& dir,
                               const StudyArchiveRequest& request);

// The instance paths of dir in manifest order when its manifest and every file verify and,
// with requestedIds given, the manifest lists exactly those; else an empty list. Never throws.
std::vector<std::string> LoadCompletedStudyArchive(
    const std::filesystem::path& dir, const std::string& studyInstanceUID,
    const std::string& seriesInstanceUID,
    const std::optional<std::vector<std::string>>& requestedIds);

}  // namespace velk
