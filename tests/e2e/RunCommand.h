#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velk::test {

struct CommandResult {
    int exitCode = -1;   // -1 when it could not be started or was ended by a signal
    std::string output;  // standard output and error together
};

// Runs the command to its end (ended after the time-out) with these extra environment entries
// ("NAME=value") on top of the test's own.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {},
                         std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace velk::test
