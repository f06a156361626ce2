#pragma once

#include <filesystem>
#include <string>

namespace velk {

// Which step of hashing a file failed; callers turn it into their own error text.
enum class DigestFailure { None, Open, Init, Update, Read, Final };

struct FileDigest {
    std::string hex;  // 64 lowercase hexadecimal digits when failure is None
    DigestFailure failure = DigestFailure::None;
};

// SHA-256 of a file's bytes, read in 64 KiB blocks through one buffer.
FileDigest Sha256HexOfFile(const std::filesystem::path& path);

// Lowercase hexadecimal text of raw digest bytes.
std::string ToLowerHex(const unsigned char* bytes, std::size_t size);

}  // namespace velk
