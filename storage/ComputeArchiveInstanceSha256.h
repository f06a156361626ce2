#pragma once

#include <filesystem>
#include <string>

namespace velk {

// SHA-256 of one archived instance file as 64 lowercase hexadecimal characters; throws
// std::runtime_error naming the failed step and the file.
std::string ComputeArchiveInstanceSha256(const std::filesystem::path& file);

}  // namespace velk
