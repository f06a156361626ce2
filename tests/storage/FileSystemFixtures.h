#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace velk::test {

// Sets a path's last-write time exactly (the link itself for a symbolic link).
inline void SetModificationTime(const std::filesystem::path& path, std::int64_t seconds,
                                long nanoseconds = 0) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("utimensat failed: " + path.string());
    }
}

inline struct timespec ModificationTime(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat failed");
    return info.st_mtim;
}

// Makes one file immutable until destruction, so that even root cannot remove it: the
// way to make a removal fail in a test. ok() is false where the file system refuses.
class ImmutableFile {
public:
    explicit ImmutableFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        ok_ = fd_ >= 0 && SetImmutable(true);
    }
    ~ImmutableFile() {
        if (ok_) SetImmutable(false);
        if (fd_ >= 0) ::close(fd_);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool ok() const { return ok_; }

private:
    bool SetImmutable(bool on) {
        int flags = 0;
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int fd_;
    bool ok_ = false;
};

}  // namespace velk::test
