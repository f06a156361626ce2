#pragma once

// Writes that the system refuses for want of room, to see which words reach the user.

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace velk::test {

enum class WriteLimit {
    // A 64 KiB tmpfs of the child's own mount namespace (needs root): ENOSPC.
    FullFileSystem,
    // A 4 KiB file-size limit with SIGXFSZ ignored: EFBIG past it, no mount needed.
    FileSizeLimit,
};

struct LimitedWriteOutcome {
    bool ran = false;  // false: the limit could not be set up, text says why
    std::string text;  // what the write threw, empty when it returned
};

// Runs write(dir) in a forked child in which the empty folder dir is limited so; the parent's
// view of dir stays as it was.
inline LimitedWriteOutcome RunWithLimitedWrites(
    WriteLimit limit, const std::filesystem::path& dir,
    const std::function<void(const std::filesystem::path&)>& write) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {false, "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const auto report = [&](int code, const std::string& text) {
            (void)!::write(pipeFds[1], text.data(), text.size());
            ::_exit(code);
        };
        if (limit == WriteLimit::FullFileSystem) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
                report(2, "a private tmpfs needs root");
            }
        } else {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) report(2, "setrlimit failed");
        }
        try {
            write(dir);
        } catch (const std::exception& error) {
            report(0, error.what());
        }
        report(0, "");
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return {false, "fork failed"};
    const bool ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return {ran, ran ? text : (text.empty() ? "the child died" : text)};
}

// A write well past either limit.
inline std::string BytesPastTheLimits() {
    return std::string(256 * 1024, 'x');
}

}  // namespace velk::test
