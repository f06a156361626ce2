#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velk {

// The system's own words for an errno ("No space left on device"): a file error that only
// names its path leaves the user guessing between a full disk, a permission and a typo.
std::string SystemErrorText(int error);

// what + path + ": " + the system's words, as in "Cannot write x: /a/b: File too large".
std::string FileErrorText(std::string_view what, const std::filesystem::path& path, int error);

}  // namespace velk
