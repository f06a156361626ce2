#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "storage/StagedInstanceDigests.h"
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
    // The staged file of instanceId has just been written whole: its digest is made now, on
    // a thread of the transaction's own, rather than at the seal. Any thread may call it, but
    // not at the same time as Seal or Commit.
    void NoteInstanceStaged(const std::string& instanceId);
    // Commit's first half: checks the staged instance files, writes the manifest and flushes
    // them. It only reads the instance files, so another thread may read them meanwhile; it
    // must not overlap any other call. Once it has passed, Commit only swaps the staging in.
    void Seal();
    void Commit();

private:
    StudyArchiveTransaction(std::filesystem::path finalDirectory, StudyArchiveRequest request);

    std::filesystem::path finalDirectory_;
    std::filesystem::path stagingDirectory_;
    StudyArchiveRequest request_;
    std::unique_ptr<StudyArchiveLock> lock_;
    std::unique_ptr<StagedInstanceDigests> digests_;
    bool sealed_ = false;
    bool committed_ = false;
};

}  // namespace velk
