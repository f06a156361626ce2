/*
 * Syncs a path through a short-lived read-only descriptor, which a folder allows too.
 */
#include "storage/FlushToDisk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velk {

int FlushToDisk(const std::filesystem::path& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The error is saved before close, which may overwrite errno.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace velk
