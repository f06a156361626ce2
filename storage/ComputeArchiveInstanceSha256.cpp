#include "storage/ComputeArchiveInstanceSha256.h"

#include <stdexcept>

#include "storage/FileDigest.h"

namespace velk {

std::string ComputeArchiveInstanceSha256(const std::filesystem::path& file) {
    FileDigest digest = Sha256HexOfFile(file);
    switch (digest.failure) {
        case DigestFailure::None:
            return std::move(digest.hex);
        case DigestFailure::Open:
            throw std::runtime_error("Cannot open study archive instance for hashing: " +
                                     file.string());
        case DigestFailure::Init:
            throw std::runtime_error("Cannot initialize SHA-256 for study archive");
        case DigestFailure::Update:
            throw std::runtime_error("Cannot hash study archive instance: " + file.string());
        case DigestFailure::Read:
            throw std::runtime_error("Cannot read study archive instance: " + file.string());
        case DigestFailure::Final:
            break;
    }
    throw std::runtime_error("Cannot finalize study archive SHA-256: " + file.string());
}

}  // namespace velk
