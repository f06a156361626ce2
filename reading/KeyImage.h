#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velk {

// One captured viewport image of a study, kept for the Word report.
struct KeyImage {
    std::string fileName;  // bare PNG name in the study's key-image folder, "key-%1.png"
    std::string caption;   // UTF-8
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The name becomes a file path and a package entry, so only plain PNG names are let through:
// ASCII letters, digits, ".", "_" and "-", no "..", ending in ".png" in any case.
bool IsSafeKeyImageFileName(const std::string& fileName);

// profile/keyimages/S; empty when the profile or the sanitised UID is empty.
std::filesystem::path KeyImageDirectory(const std::filesystem::path& profile,
                                        const std::string& uid);
std::filesystem::path KeyImageIndexPath(const std::filesystem::path& profile,
                                        const std::string& uid);
// Empty also when the name is not safe.
std::filesystem::path KeyImageFilePath(const std::filesystem::path& profile, const std::string& uid,
                                       const std::string& fileName);

std::optional<KeyImage> KeyImageFromJson(const nlohmann::json& value);
nlohmann::json KeyImageToJson(const KeyImage& image);
std::vector<KeyImage> KeyImagesFromJson(const nlohmann::json& document);
nlohmann::json KeyImagesDocumentToJson(const std::vector<KeyImage>& images);

// True when the record has no safe path or nothing exists there (a failed status query too).
bool KeyImageFileMissing(const std::filesystem::path& profile, const std::string& uid,
                         const KeyImage& image);

// The study's indexed key images whose PNG is still on disk, in index order; the index itself
// is left as it is.
std::vector<KeyImage> LoadKeyImageIndex(const std::filesystem::path& profile,
                                        const std::string& uid);

// Rewrites the study's index from the list; an empty list removes the index (a failed removal is
// ignored). False when a non-empty list could not be written.
bool SaveKeyImageIndex(const std::filesystem::path& profile, const std::string& uid,
                       const std::vector<KeyImage>& images);

}  // namespace velk
