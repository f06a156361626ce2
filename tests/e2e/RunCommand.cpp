/*
 * Runs a command in a forked child, wrapped in timeout, and gathers both its output streams
 * through one pipe. The parent reads until the write ends are closed, then reaps the child for its
 * exit code.
 */
#include "RunCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace velk::test {

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::seconds timeout) {
    // coreutils' timeout ends the command, and all it started, when it runs too long.
    std::vector<std::string> full = {"/usr/bin/timeout", "--kill-after=5",
                                     std::to_string(timeout.count())};
    full.insert(full.end(), argv.begin(), argv.end());
    // These pointers lead into the strings of full, which must not change before execv.
    std::vector<char*> args;
    for (auto& a : full) args.push_back(a.data());
    args.push_back(nullptr);

    int fds[2];
    CommandResult result;
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        // putenv keeps the pointer instead of copying, which works because the caller's strings
        // last until execv.
        for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Drained before waitpid: a child blocked on a full pipe would never exit.
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace velk::test
