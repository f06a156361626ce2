#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "storage/StudyArchiveLock.h"
#include "storage/StudyArchiveRequest.h"

namespace velk {

// The one way to write an archive: holds the archive's lock, offers an empty staging
// directory for the instance files, and on commit verifies them, writes the manifest, flushes
// it all to disk and swaps the staging directory in. Destroyed uncommitted, it removes the
// staging directory.
class StudyArchiveTransaction {
public:
    static StudyArchiveTransaction Begin(std::filesystem::path finalDirectory,
                                         StudyArchiveRequest request, std::int64_t lockTimeoutMs);

    ~StudyArchiveTransaction();
    StudyArchiveTransaction(StudyArchiveTransaction&& other) noexcept;
    StudyArchiveTransaction& operator=(StudyArchiveTransaction&&) = delete;
    StudyArchiveTransaction(const StudyArchiveTransaction&) = delete;
    StudyArchiveTransaction& operator=(const StudyArchiveTransaction&) = delete;

    const std::filesystem::path& StagingDirectory() const { return stagingDirectory_; }
    void Commit();

private:
    StudyArchiveTransaction(std::filesystem::path finalDirectory, StudyArchiveRequest request);

    std::filesystem::path finalDirectory_;
    std::filesystem::path stagingDirectory_;
    StudyArchiveRequest request_;
    std::unique_ptr<StudyArchiveLock> lock_;
    bool committed_ = false;
};

}  // namespace velk
