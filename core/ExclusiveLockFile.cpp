#include "core/ExclusiveLockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velk {

namespace {

// A lock taken on a file that was unlinked (or replaced) meanwhile guards nothing: the next
// writer opens the new file at the path. Only a lock on the file still at the path counts.
bool StillAtPath(int fd, const std::filesystem::path& path) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

ExclusiveLockFile::ExclusiveLockFile(const std::filesystem::path& path, Open open) {
    const int flags = O_RDWR | O_CLOEXEC | (open == Open::CreateIfMissing ? O_CREAT : 0);
    for (;;) {
        fd_ = ::open(path.c_str(), flags, 0600);
        if (fd_ < 0) {
            error_ = errno;
            state_ =
                error_ == ENOENT && open == Open::ExistingOnly ? State::Missing : State::Failed;
            return;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            error_ = errno;
            state_ = error_ == EWOULDBLOCK ? State::Busy : State::Failed;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        if (StillAtPath(fd_, path)) {
            state_ = State::Held;
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
}

ExclusiveLockFile::~ExclusiveLockFile() {
    if (fd_ >= 0) ::close(fd_);
}

ExclusiveLockFile::ExclusiveLockFile(ExclusiveLockFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::Failed)),
      error_(other.error_) {}

}  // namespace velk
