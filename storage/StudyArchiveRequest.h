#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// What one archive holds: one series of one study, its instances in manifest order.
struct StudyArchiveRequest {
    std::string studyInstanceUID;
    std::string seriesInstanceUID;
    std::vector<std::string> instanceIds;
};

// Identifiers become file names verbatim, so only [A-Za-z0-9_-] is accepted.
bool IsSafeInstanceIdentifier(std::string_view id);

// Throws std::invalid_argument with the first problem: UIDs, emptiness, then each identifier.
void ValidateStudyArchiveRequest(const StudyArchiveRequest& request);

// The instance's file in an archive or staging directory: the identifier and ".dcm".
std::filesystem::path StudyArchiveInstancePath(const std::filesystem::path& dir,
                                               std::string_view id);

}  // namespace velk
