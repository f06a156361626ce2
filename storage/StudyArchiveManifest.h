#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "storage/StudyArchiveRequest.h"

namespace velk {

inline constexpr char kStudyArchiveManifestName[] = "archive-manifest.json";
inline constexpr char kStudyArchiveVersion[] = "velk-study-archive.v2";

// The manifest of the request's instance files in dir: id, size and SHA-256 of each. A digest
// in knownDigests (by instance id, lowercase hexadecimal) is taken as it is, the others are
// read from the files.
nlohmann::json BuildStudyArchiveManifest(
    const std::filesystem::path& dir, const StudyArchiveRequest& request,
    const std::map<std::string, std::string>& knownDigests = {});

// Writes the manifest to a temporary name in dir (0600) and renames it into place.
void WriteStudyArchiveManifest(const std::filesystem::path& dir, const StudyArchiveRequest& request,
                               const std::map<std::string, std::string>& knownDigests = {});

// An archive's manifest checked against its files but for their digests: its series, and its
// instances in manifest order with the file and the SHA-256 each must have.
struct StudyArchiveContents {
    std::string seriesInstanceUID;
    std::vector<std::string> instanceIds;
    std::vector<std::filesystem::path> files;
    std::vector<std::string> sha256s;
};

// dir's manifest when it is of this version and study and lists at least one instance, each
// with a safe, unique id and a file of its size in dir; no digest is computed. Never throws.
std::optional<StudyArchiveContents> ReadStudyArchiveContents(const std::filesystem::path& dir,
                                                             const std::string& studyInstanceUID);

// Whether the contents are of the series (of any, when it is empty) and, with requestedIds
// given, hold exactly those, the list itself free of repeats.
bool StudyArchiveHolds(const StudyArchiveContents& contents, const std::string& seriesInstanceUID,
                       const std::optional<std::vector<std::string>>& requestedIds);

// Whether every file still has its digest: the step that reads the archive whole. Never throws.
bool StudyArchiveDigestsMatch(const StudyArchiveContents& contents);

// The instance paths of dir in manifest order when its manifest and every file verify and,
// with requestedIds given, the manifest lists exactly those; else an empty list. Never throws.
std::vector<std::string> LoadCompletedStudyArchive(
    const std::filesystem::path& dir, const std::string& studyInstanceUID,
    const std::string& seriesInstanceUID,
    const std::optional<std::vector<std::string>>& requestedIds);

}  // namespace velk
