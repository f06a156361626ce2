#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velk {

// The file-name component of a StudyInstanceUID: trimmed, every byte other than an ASCII letter,
// digit, "-" or "." turned into "_"; empty when nothing or only dots remain.
std::string SanitizeFileComponent(const std::string& uid);

// profile/subFolder/S+suffix, or the empty path when the profile or the sanitised UID is empty.
std::filesystem::path PerStudyFilePath(const std::filesystem::path& profile,
                                       const std::string& subFolder, const std::string& uid,
                                       const std::string& suffix);

// The first JSON value of the file, or nothing when it is missing, unreadable or malformed.
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& path);

// Writes the document indented by two spaces through a private temporary file in the same folder
// that is renamed over the target, so readers see the old or the new store, never half of one.
// False on an empty path, a folder that cannot be created, text that is not UTF-8 or an I/O error.
bool WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& document);

}  // namespace velk
