/*
 * Makes, keeps and clears away the temporary files that an atomic write goes through. Create first
 * sweeps stale files beside the target, then loops until it has a new file whose lock it holds;
 * the caller writes through fd() and ends with CloseAndRenameOver. An empty path_ marks an object
 * with nothing left to unlink and an fd_ of -1 one with nothing left to close, so the destructor
 * undoes whatever was not finished.
 */
#include "core/TemporarySibling.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

namespace velk {

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kRandomPartLength = 6;  // the XXXXXX that mkstemp fills

bool IsAsciiAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsTemporaryNameOf(std::string_view name, std::string_view targetName) {
    // The length is checked first, so both prefix removals stay in range and exactly six
    // characters are left for the last test: for "a.bin", 5 + 5 + 6 = 16, as in
    // "a.bin.tmp-x7Kq2Z".
    if (name.size() != targetName.size() + kTemporaryInfix.size() + kRandomPartLength ||
        !name.starts_with(targetName)) {
        return false;
    }
    name.remove_prefix(targetName.size());
    if (!name.starts_with(kTemporaryInfix)) return false;
    name.remove_prefix(kTemporaryInfix.size());
    return std::all_of(name.begin(), name.end(), IsAsciiAlphanumeric);
}

}  // namespace

std::optional<TemporarySibling> TemporarySibling::Create(const std::filesystem::path& target,
                                                         std::error_code& ec) {
    ec.clear();
    RemoveStaleTemporarySiblings(target);
    for (;;) {
        // Rebuilt each round, because mkostemp overwrites the X's in place and needs them at the
        // end of its template.
        std::string path = target.string();
        path.append(kTemporaryInfix).append(kRandomPartLength, 'X');
        // mkstemp creates the file 0600 whatever the umask.
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) {
            ec.assign(errno, std::generic_category());
            return std::nullopt;
        }
        ExclusiveLockFile lock(path, ExclusiveLockFile::Open::ExistingOnly);
        if (lock.held()) return TemporarySibling(std::move(path), fd, std::move(lock));
        ::close(fd);
        // Busy or Missing: another writer's clean-up took the new file for stale in the instant
        // before it was locked and removes it; a fresh name is taken.
        if (lock.state() == ExclusiveLockFile::State::Failed) {
            ::unlink(path.c_str());
            // The lock's own error is used, since close and unlink may have changed errno.
            ec.assign(lock.error(), std::generic_category());
            return std::nullopt;
        }
    }
}

TemporarySibling::TemporarySibling(std::string path, int fd, ExclusiveLockFile lock)
    : path_(std::move(path)), fd_(fd), lock_(std::move(lock)) {}

TemporarySibling::TemporarySibling(TemporarySibling&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)),
      lock_(std::move(other.lock_)) {}

TemporarySibling::~TemporarySibling() {
    // Members are destroyed after this body, so lock_ outlives the unlink below.
    if (fd_ >= 0) ::close(fd_);
    // Removed while still locked, so no clean-up can mistake it for another writer's file.
    if (!path_.empty()) ::unlink(path_.c_str());
}

int TemporarySibling::CloseAndRenameOver(const std::filesystem::path& target) {
    // fd_ becomes -1 before the result is known, so the destructor cannot close the same number
    // again, even after a failed close.
    int error = ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    if (error == 0 && ::rename(path_.c_str(), target.c_str()) != 0) error = errno;
    // On an error path_ stays set, which makes the destructor remove the file.
    if (error == 0) path_.clear();
    return error;
}

void RemoveStaleTemporarySiblings(const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    const std::string targetName = target.filename().string();
    // A bare file name has an empty parent path, which cannot be opened as a folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Collected first and removed after the walk, as it is unspecified whether an iterator sees
    // changes made to its folder meanwhile.
    std::vector<fs::path> candidates;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // symlink_status does not follow links, so a symbolic link with a matching name is left
        // alone.
        if (IsTemporaryNameOf(it->path().filename().native(), targetName) &&
            it->symlink_status(typeError).type() == fs::file_type::regular) {
            candidates.push_back(it->path());
        }
    }
    for (const fs::path& candidate : candidates) {
        const ExclusiveLockFile lock(candidate, ExclusiveLockFile::Open::ExistingOnly);
        if (lock.held()) ::unlink(candidate.c_str());
    }
}

}  // namespace velk
