#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace velk::test {

// What a writing child was doing when it died, in memory it shares with the test.
struct WriterProgress {
    std::atomic<std::uint64_t> attempted{0};  // the version being written
    std::atomic<std::uint64_t> completed{0};  // the last version whose write returned
    std::atomic<bool> publishing{false};      // inside the step that puts a version in place
};

struct KillTrialHooks {
    // Runs once in each child before it starts writing; false ends the child as a failure.
    std::function<bool()> childSetup = [] { return true; };
    // In the child: one write of the version, marking the publishing step in the progress.
    std::function<void(std::uint64_t version, WriterProgress& progress)> write;
    // In the test after the kill: whatever recovery the next writer does, then the version that
    // a reader finds complete; nothing when it finds none or finds damage.
    std::function<std::optional<std::uint64_t>()> recoverAndRead;
    // In the test: one ordinary write, the next write after a kill.
    std::function<void(std::uint64_t version)> writeAsTest;
    // Temporary or half-done things that a write left behind.
    std::function<std::vector<std::string>()> leftovers;
};

struct KillTrialCounts {
    int trials = 0;
    int killedPublishing = 0;  // the kill landed inside the publishing step
    int foundOld = 0;          // the last completed version was there whole
    int foundNew = 0;          // the version being written was there whole
    int damaged = 0;           // nothing whole, or a version that was never written
    int leftBehind = 0;        // the kill left temporary things until the next write
    int leftAfterNextWrite = 0;
};

// VELK_KILL_SEED repeats a run; otherwise a random seed.
inline std::uint64_t KillTrialSeed() {
    if (const char* text = std::getenv("VELK_KILL_SEED"); text != nullptr && *text != '\0') {
        return std::strtoull(text, nullptr, 10);
    }
    return std::random_device{}() * 0x100000000ull + std::random_device{}();
}

// Each trial forks a child that writes versions old+1, old+2, ... until it is killed with
// SIGKILL after a random delay of up to maxDelay. The version found then must be the old one
// or the one being written, whole; after the next write nothing may be left behind.
inline KillTrialCounts RunKillTrials(const std::string& name, int trials,
                                     std::chrono::microseconds maxDelay,
                                     const KillTrialHooks& hooks) {
    const std::uint64_t seed = KillTrialSeed();
    std::cout << "[kill trials] " << name << ": seed " << seed << " (VELK_KILL_SEED=" << seed
              << " repeats it)" << std::endl;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int64_t> delay(0, maxDelay.count());
    void* shared = ::mmap(nullptr, sizeof(WriterProgress), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        ADD_FAILURE() << "mmap failed";
        return {};
    }
    auto* progress = new (shared) WriterProgress;
    KillTrialCounts counts;
    std::uint64_t old = 1;
    hooks.writeAsTest(old);
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(name + ", trial " + std::to_string(trial) + ", seed " + std::to_string(seed));
        progress->attempted = old;
        progress->completed = old;
        progress->publishing = false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!hooks.childSetup()) ::_exit(2);
            try {
                for (std::uint64_t version = old + 1;; ++version) {
                    progress->attempted = version;
                    hooks.write(version, *progress);
                    progress->completed = version;
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer failed: %s\n", e.what());
            }
            ::_exit(3);
        }
        if (pid < 0) {
            ADD_FAILURE() << "fork failed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << "the writer ended by itself, status " << status;
            break;
        }

        ++counts.trials;
        const std::uint64_t completed = progress->completed;
        const std::uint64_t attempted = progress->attempted;
        if (progress->publishing) ++counts.killedPublishing;
        if (!hooks.leftovers().empty()) ++counts.leftBehind;
        const std::optional<std::uint64_t> found = hooks.recoverAndRead();
        if (found == completed) {
            ++counts.foundOld;
        } else if (found == attempted) {
            ++counts.foundNew;
        } else {
            ++counts.damaged;
            ADD_FAILURE() << "found " << (found ? "version " + std::to_string(*found) : "nothing")
                          << ", expected " << completed << " or " << attempted;
        }
        old = attempted + 1;
        hooks.writeAsTest(old);
        const std::vector<std::string> left = hooks.leftovers();
        if (!left.empty()) ++counts.leftAfterNextWrite;
        EXPECT_EQ(left, std::vector<std::string>()) << "after the next write";
        EXPECT_EQ(hooks.recoverAndRead(), old);
    }
    progress->~WriterProgress();
    ::munmap(shared, sizeof(WriterProgress));
    std::cout << "[kill trials] " << name << ": " << counts.trials << " trials, "
              << counts.killedPublishing
              << " killed while publishing; found whole: " << counts.foundOld << " old, "
              << counts.foundNew << " new; damaged or missing " << counts.damaged
              << "; left temporary things " << counts.leftBehind
              << ", of which after the next write " << counts.leftAfterNextWrite << std::endl;
    return counts;
}

}  // namespace velk::test
