#include "core/FileSink.h"

#include <fcntl.h>
#include <unistd.h>

namespace velk {

FileSink::FileSink(std::string path) : path_(std::move(path)) {
    // The log holds study identifiers: readable by its owner only, whatever the umask.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    file_ = ::fdopen(fd, "a");
    if (!file_) ::close(fd);
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::Write(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (file_) std::fwrite(line.data(), 1, line.size(), file_);
}

void FileSink::Flush() {
    std::lock_guard lock(mutex_);
    if (file_) std::fflush(file_);
}

}  // namespace velk
