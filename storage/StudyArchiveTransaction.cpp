#include "storage/StudyArchiveTransaction.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/PrivateFiles.h"
#include "storage/StudyArchiveManifest.h"
#include "storage/StudyArchiveSiblings.h"

namespace velk {

namespace {

std::string SystemText(int error) {
    return std::error_code(error, std::system_category()).message();
}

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

}  // namespace

StudyArchiveTransaction::StudyArchiveTransaction(std::filesystem::path finalDirectory,
                                                 StudyArchiveRequest request)
    : finalDirectory_(std::move(finalDirectory)), request_(std::move(request)) {}

StudyArchiveTransaction::StudyArchiveTransaction(StudyArchiveTransaction&& other) noexcept
    : finalDirectory_(std::move(other.finalDirectory_)),
      stagingDirectory_(std::exchange(other.stagingDirectory_, {})),
      request_(std::move(other.request_)),
      lock_(std::move(other.lock_)),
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
    RemoveAbandonedStudyArchiveSiblings(finalDir);
    const std::filesystem::path staging = MakeUniqueSiblingPath(finalDir, kStagingInfix);
    if (::mkdir(staging.c_str(), 0700) != 0) {
        throw std::runtime_error("Cannot create study archive staging directory: " +
                                 SystemText(errno));
    }
    tx.stagingDirectory_ = staging;
    return tx;
}

void StudyArchiveTransaction::Commit() {
    namespace fs = std::filesystem;
    if (committed_) throw std::logic_error("Study archive transaction is already committed");
    RequireNonEmptyInstanceFiles(stagingDirectory_, request_);
    WriteStudyArchiveManifest(stagingDirectory_, request_);
    const fs::path quarantine = MakeUniqueSiblingPath(finalDirectory_, kReplacedInfix);
    // A directory is never renamed onto a non-empty one, so the old archive moves aside first.
    const bool hadPrevious = fs::exists(finalDirectory_);
    if (hadPrevious && std::rename(finalDirectory_.c_str(), quarantine.c_str()) != 0) {
        throw std::runtime_error("Cannot quarantine previous study archive: " + SystemText(errno));
    }
    if (std::rename(stagingDirectory_.c_str(), finalDirectory_.c_str()) != 0) {
        const int error = errno;
        if (hadPrevious) std::rename(quarantine.c_str(), finalDirectory_.c_str());
        throw std::runtime_error("Cannot promote completed study archive: " + SystemText(error));
    }
    committed_ = true;
    if (hadPrevious) {
        std::error_code ec;
        fs::remove_all(quarantine, ec);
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
