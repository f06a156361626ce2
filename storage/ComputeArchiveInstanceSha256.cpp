#include "storage/ComputeArchiveInstanceSha256.h"

#include <stdexcept>

#include "core/ParallelFor.h"
#include "storage/FileDigest.h"

namespace velk {

namespace {

// Threads, the calling one included: a study's instances are hashed at once when it is
// archived and again when it is reused, and a few of them hide the reads behind the hashing.
constexpr std::size_t kHashThreads = 4;

}  // namespace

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

std::vector<std::string> ComputeArchiveInstanceSha256s(
    const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> digests(files.size());
    ParallelFor(files.size(),
                [&](std::size_t i) { digests[i] = ComputeArchiveInstanceSha256(files[i]); },
                {.maxThreads = kHashThreads});
    return digests;
}

}  // namespace velk
