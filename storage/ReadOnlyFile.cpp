/*
 * Opens a path without waiting on it, checks the type of what was really opened, and hands out the
 * one owner of the descriptor, whose reads go on until the buffer is full or the file ends.
 */
#include "storage/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velk {

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::filesystem::path& path) {
    // Non-blocking, so that opening a pipe returns at once and the check below can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // Takes ownership before the checks, so each early return below closes the descriptor.
    ReadOnlyFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return std::nullopt;
    // Only O_NONBLOCK is cleared; the other status flags are written back as they were read.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
    return file;
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) {
    // The source gives up the descriptor, or both destructors would close it.
    other.fd_ = -1;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> ReadOnlyFile::Read(void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    // A read may return less than asked: for 100 bytes, 60 and then 40 give 100, while 60 and then
    // 0 give 60.
    while (got < size) {
        const ssize_t n = ::read(fd_, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace velk
