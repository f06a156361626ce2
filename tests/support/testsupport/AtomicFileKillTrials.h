#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/KillTrials.h"

namespace velk::test {

// A version's payload: 1 MiB of one letter that changes from version to version, so that a torn
// or mixed file shows.
inline std::string KillTrialPayload(std::uint64_t version) {
    return std::string(std::size_t{1} << 20, static_cast<char>('a' + version % 26));
}

// Kill trials for a writer that replaces target, alone in dir, in one step; read gives the
// version of a whole file and nothing for a damaged or missing one.
inline KillTrialCounts RunAtomicFileKillTrials(
    const std::string& name, const std::filesystem::path& target,
    const std::function<bool(std::uint64_t version)>& write,
    const std::function<std::optional<std::uint64_t>()>& read) {
    KillTrialHooks hooks;
    hooks.write = [&](std::uint64_t version, WriterProgress& progress) {
        progress.publishing = true;
        const bool written = write(version);
        progress.publishing = false;
        if (!written) throw std::runtime_error("the write failed");
    };
    hooks.recoverAndRead = read;
    hooks.writeAsTest = [&](std::uint64_t version) { EXPECT_TRUE(write(version)); };
    hooks.leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
            if (entry.path() != target) names.push_back(entry.path().filename().string());
        }
        return names;
    };
    return RunKillTrials(name, 50, std::chrono::milliseconds(25), hooks);
}

}  // namespace velk::test
