#include "core/PrivateFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/WriteAll.h"

namespace velk {

bool CreatePrivateDirectories(const std::filesystem::path& dir, std::error_code& ec) {
    ec.clear();
    if (dir.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    std::filesystem::path current;
    for (const auto& part : dir.lexically_normal()) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) {
            ec.assign(errno, std::generic_category());
            return false;
        }
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

bool WritePrivateFileAtomically(const std::filesystem::path& path, std::string_view text,
                                std::error_code& ec) {
    ec.clear();
    std::string temp = path.string() + ".tmp-XXXXXX";
    // mkstemp creates the file 0600 whatever the umask.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ec.assign(error != 0 ? error : EIO, std::generic_category());
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace velk
