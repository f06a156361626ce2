#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velk {

// Creates the directory and any missing parents; every folder this creates is private to the
// user (0700), as a Windows profile folder is. Existing folders keep their mode.
bool CreatePrivateDirectories(const std::filesystem::path& dir, std::error_code& ec);

// Replaces the file with the text in one step: a private (0600) temporary file in the same
// folder is written, synced and renamed over it, so readers never see a half-written file.
// The folder must exist. On failure the old file is untouched and no temporary file is left;
// temporary files of writers that died are removed on the way.
bool WritePrivateFileAtomically(const std::filesystem::path& path, std::string_view text,
                                std::error_code& ec);

}  // namespace velk
