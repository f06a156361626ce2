#pragma once

#include <filesystem>
#include <system_error>

namespace velk {

// Creates the directory and any missing parents; every folder this creates is private to the
// user (0700), as a Windows profile folder is. Existing folders keep their mode.
bool CreatePrivateDirectories(const std::filesystem::path& dir, std::error_code& ec);

}  // namespace velk
