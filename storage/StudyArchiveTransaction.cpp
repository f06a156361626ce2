#include "storage/StudyArchiveTransaction.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/ParallelFor.h"
#include "core/PrivateFiles.h"
#include "core/SystemErrorText.h"
#include "storage/FlushToDisk.h"
#include "storage/StudyArchiveManifest.h"
#include "storage/StudyArchiveSiblings.h"

namespace velk {

namespace {

// Threads, the calling one included, that flush a staged study's files.
constexpr std::size_t kFlushThreads = 8;

void RequireNonEmptyInstanceFiles(const std::filesystem::path& staging,
                                  const StudyArchiveRequest& request) {
    for (const std::string& id : request.instanceIds) {
        const std::filesystem::path file = StudyArchiveInstancePath(staging, id);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec) ||
            std::filesystem::file_size(file, ec) == 0 || ec) {
            throw std::runtime_error("Study archive instance is missing or empty: " +
                                     file.string());
        }
    }
}

void FlushOrThrow(const std::filesystem::path& path) {
    const int error = FlushToDisk(path);
    if (error != 0) {
        throw std::runtime_error(
            FileErrorText("Cannot flush study archive to disk: ", path, error));
    }
}

// The instance files first, then the folder whose entries name them and the manifest, so the
// rename that publishes the folder never publishes names without their bytes.
void FlushStagedArchive(const std::filesystem::path& staging, const StudyArchiveRequest& request) {
    // The disk takes the files' flushes at once faster than one after another.
    ParallelFor(request.instanceIds.size(),
                [&](std::size_t i) {
                    FlushOrThrow(StudyArchiveInstancePath(staging, request.instanceIds[i]));
                },
                {.maxThreads = kFlushThreads});
    FlushOrThrow(staging);
}

// Renames staging to the final directory; on failure puts the aside copy, if any, back.
void Promote(const std::filesystem::path& staging, const std::filesystem::path& finalDir,
             const std::filesystem::path& aside) {
    if (std::rename(staging.c_str(), finalDir.c_str()) != 0) {
        const int error = errno;
        if (!aside.empty()) std::rename(aside.c_str(), finalDir.c_str());
        throw std::runtime_error("Cannot promote completed study archive: " +
                                 SystemErrorText(error));
    }
}

// Puts staging in the place of the existing final directory and returns where the previous
// archive is now. The swap leaves no moment without an archive.
std::filesystem::path ReplacePreviousArchive(const std::filesystem::path& staging,
                                             const std::filesystem::path& finalDir) {
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, finalDir.c_str(), RENAME_EXCHANGE) == 0) {
        return staging;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throw std::runtime_error("Cannot promote completed study archive: " +
                                 SystemErrorText(errno));
    }
    // A file system that cannot swap: the old archive moves aside first, since a directory is
    // never renamed onto a non-empty one. After a kill between the two renames the next writer
    // finds the aside copy and restores it.
    const std::filesystem::path quarantine = MakeUniqueSiblingPath(finalDir, kReplacedInfix);
    if (std::rename(finalDir.c_str(), quarantine.c_str()) != 0) {
        throw std::runtime_error("Cannot quarantine previous study archive: " +
                                 SystemErrorText(errno));
    }
    Promote(staging, finalDir, quarantine);
    return quarantine;
}

}  // namespace

StudyArchiveTransaction::StudyArchiveTransaction(std::filesystem::path finalDirectory,
                                                 StudyArchiveRequest request)
    : finalDirectory_(std::move(finalDirectory)),
      request_(std::move(request)),
      digests_(std::make_unique<StagedInstanceDigests>()) {}

StudyArchiveTransaction::StudyArchiveTransaction(StudyArchiveTransaction&& other) noexcept
    : finalDirectory_(std::move(other.finalDirectory_)),
      stagingDirectory_(std::exchange(other.stagingDirectory_, {})),
      request_(std::move(other.request_)),
      lock_(std::move(other.lock_)),
      digests_(std::move(other.digests_)),
      sealed_(other.sealed_),
      committed_(other.committed_) {}

StudyArchiveTransaction StudyArchiveTransaction::Begin(std::filesystem::path finalDirectory,
                                                       StudyArchiveRequest request,
                                                       std::int64_t lockTimeoutMs) {
    StudyArchiveTransaction tx(std::move(finalDirectory), std::move(request));
    ValidateStudyArchiveRequest(tx.request_);
    const std::filesystem::path& finalDir = tx.finalDirectory_;
    if (finalDir.empty() || !finalDir.has_filename()) {
        throw std::invalid_argument("Study archive final directory is invalid");
    }
    std::error_code ec;
    if (!CreatePrivateDirectories(finalDir.parent_path(), ec)) {
        throw std::runtime_error("Cannot create study archive parent directory: " + ec.message());
    }
    std::filesystem::path lockFile = finalDir;
    lockFile += ".lock";
    tx.lock_ = std::make_unique<StudyArchiveLock>(std::move(lockFile), lockTimeoutMs);
    // From here on an exception destroys tx, which releases the lock again.
    RecoverAbandonedStudyArchiveSiblings(finalDir, tx.request_.studyInstanceUID);
    const std::filesystem::path staging = MakeUniqueSiblingPath(finalDir, kStagingInfix);
    if (::mkdir(staging.c_str(), 0700) != 0) {
        throw std::runtime_error("Cannot create study archive staging directory: " +
                                 SystemErrorText(errno));
    }
    tx.stagingDirectory_ = staging;
    return tx;
}

void StudyArchiveTransaction::NoteInstanceStaged(const std::string& instanceId) {
    if (digests_) {
        digests_->noteStaged(instanceId, StudyArchiveInstancePath(stagingDirectory_, instanceId));
    }
}

void StudyArchiveTransaction::Seal() {
    if (committed_) throw std::logic_error("Study archive transaction is already committed");
    if (sealed_) return;
    RequireNonEmptyInstanceFiles(stagingDirectory_, request_);
    WriteStudyArchiveManifest(stagingDirectory_, request_,
                              digests_ ? digests_->finish() : std::map<std::string, std::string>{});
    FlushStagedArchive(stagingDirectory_, request_);
    sealed_ = true;
}

void StudyArchiveTransaction::Commit() {
    namespace fs = std::filesystem;
    Seal();
    fs::path previous;  // where the old archive is now; empty when there was none
    if (fs::exists(finalDirectory_)) {
        previous = ReplacePreviousArchive(stagingDirectory_, finalDirectory_);
    } else {
        Promote(stagingDirectory_, finalDirectory_, {});
    }
    committed_ = true;
    // The renames reach the disk before the old archive's removal can. A failed flush is not
    // reported: the archive is in place, and should the rename be lost after all, the old
    // archive, or its aside copy, is there whole.
    FlushToDisk(finalDirectory_.parent_path());
    if (!previous.empty()) {
        std::error_code ec;
        fs::remove_all(previous, ec);
    }
    lock_.reset();
}

StudyArchiveTransaction::~StudyArchiveTransaction() {
    if (!committed_ && !stagingDirectory_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(stagingDirectory_, ec);
    }
}

}  // namespace velk
