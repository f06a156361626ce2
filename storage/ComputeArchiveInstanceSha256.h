#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velk {

// SHA-256 of one archived instance file as 64 lowercase hexadecimal characters; throws
// std::runtime_error naming the failed step and the file.
std::string ComputeArchiveInstanceSha256(const std::filesystem::path& file);

// The SHA-256 of each file, in the files' order, hashed on a few threads; throws the error of
// one failed file as above.
std::vector<std::string> ComputeArchiveInstanceSha256s(
    const std::vector<std::filesystem::path>& files);

}  // namespace velk
