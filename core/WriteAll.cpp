/*
 * Calls write(2) in a loop, dropping from the view what each call took, until it is empty or
 * fails.
 */
#include "core/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace velk {

bool WriteAll(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A return of 0 sets no errno, and trying again might never end.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace velk
