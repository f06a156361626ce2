#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velk::test {

// A child process with its output in a log file, stopped by its PID (SIGTERM, then SIGKILL).
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& logFile);
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit code once the process ended by itself or by Stop (-1 for a signal); empty
    // while it runs.
    std::optional<int> ExitCode() const { return exitCode_; }
    void Stop();
    std::string LogText() const;
    // Peak resident memory in KiB (VmHWM), 0 when unknown.
    long PeakRssKib() const;

private:
    void Reaped(int status);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path logFile_;
};

}  // namespace velk::test
