#pragma once

#include <sys/types.h>

#include <filesystem>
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
    void Stop();
    std::string LogText() const;
    // Peak resident memory in KiB (VmHWM), 0 when unknown.
    long PeakRssKib() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path logFile_;
};

}  // namespace velk::test
