/*
 * Drives ParallelFor with a thread starter that counts requests and can run out, and records how
 * often each index ran and on which threads. The checks need no timing: they compare counts and
 * thread ids after ParallelFor has returned, by which time its workers must be finished with the
 * records. The last test leaves the starter out and takes real threads away from a child process
 * instead.
 */
#include "core/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "testsupport/ThreadLimit.h"

namespace velk {
namespace {

// Makes the first `allowed` threads and then refuses, as a system out of threads does.
class RationedThreads {
public:
    explicit RationedThreads(std::size_t allowed) : allowed_(allowed) {}

    // The returned starter keeps a pointer to this object, which therefore has to outlive the
    // ParallelFor call. The counters are plain numbers, so the starter must be called by one
    // thread at a time.
    ThreadStarter starter() {
        return [this](std::function<void()> body) {
            // Counted before the limit is tested, so a refused request shows in asked() but not in
            // made().
            ++asked_;
            if (made_ == allowed_) {
                throw std::system_error(EAGAIN, std::generic_category(), "no thread");
            }
            ++made_;
            return std::thread(std::move(body));
        };
    }
    std::size_t asked() const { return asked_; }
    std::size_t made() const { return made_; }

private:
    std::size_t allowed_;
    std::size_t asked_ = 0;
    std::size_t made_ = 0;
};

// What one run saw: how often each index ran and on how many threads.
struct Runs {
    explicit Runs(std::size_t count) : perIndex(count) {}

    // The index counter is atomic and needs no lock, but the set of thread ids does.
    void record(std::size_t i) {
        perIndex[i].fetch_add(1);
        const std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    }
    // With no indices this is true. An index that was skipped or ran twice makes it false.
    bool eachOnce() const {
        return std::all_of(perIndex.begin(), perIndex.end(), [](auto& n) { return n == 1; });
    }

    std::vector<std::atomic<int>> perIndex;
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

std::size_t Cores() {
    // hardware_concurrency() may return 0 when the number is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

TEST(ParallelFor, RunsEveryIndexOnceOnAtMostTheThreadsAllowed) {
    for (std::size_t count : {0, 1, 2, 7, 1000}) {
        for (std::size_t maxThreads : {0, 1, 2, 4}) {
            Runs runs(count);
            RationedThreads threads(64);
            ParallelFor(count, [&](std::size_t i) { runs.record(i); },
                        {.maxThreads = maxThreads, .startThread = threads.starter()});
            EXPECT_TRUE(runs.eachOnce()) << count << " " << maxThreads;
            const std::size_t wanted =
                std::min({count, Cores(), maxThreads > 0 ? maxThreads : Cores()});
            // The calling thread does a share of the work, so one thread fewer is asked for. With
            // 7 indices, a limit of 4 and 8 cores, wanted is 4 and asked() is 3; with no indices
            // both are 0.
            EXPECT_EQ(threads.asked(), wanted > 0 ? wanted - 1 : 0) << count << " " << maxThreads;
            EXPECT_LE(runs.threads.size(), std::max<std::size_t>(wanted, 1));
        }
    }
}

TEST(ParallelFor, ThreadsThatCannotBeMadeLeaveTheWorkToTheOthers) {
    for (std::size_t allowed : {0, 1, 2}) {
        Runs runs(500);
        RationedThreads threads(allowed);
        ParallelFor(500, [&](std::size_t i) { runs.record(i); },
                    {.maxThreads = 8, .startThread = threads.starter()});
        EXPECT_TRUE(runs.eachOnce()) << allowed;
        EXPECT_LE(threads.made(), allowed);
        // The extra one is the calling thread.
        EXPECT_LE(runs.threads.size(), allowed + 1);
        if (allowed == 0) {
            EXPECT_EQ(runs.threads, std::set{std::this_thread::get_id()});
        }
    }
}

TEST(ParallelFor, TheFirstExceptionReachesTheCallerAndStopsFurtherIndices) {
    for (std::size_t allowed : {0, 3}) {
        RationedThreads threads(allowed);
        std::atomic<int> started{0};
        try {
            ParallelFor(100,
                        [&](std::size_t i) {
                            ++started;
                            if (i == 5) throw std::invalid_argument("index 5");
                        },
                        {.maxThreads = 4, .startThread = threads.starter()});
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "index 5");
        }
        // Other threads may still be busy when index 5 fails; on one thread nothing follows it.
        if (allowed == 0) {
            // Indices 0 to 5 have started by then, the failing one included.
            EXPECT_EQ(started.load(), 6);
        }
    }
}

// The real thing: a process whose address space leaves no room for another thread's stack.
TEST(ParallelForDeathTest, CompletesOnTheCallingThreadWhenTheSystemRefusesThreads) {
    // This style runs the test binary again for the child, so the limit set there does not reach
    // the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checks are folded into the exit status, because a failed expectation inside the child
    // would not be counted in the parent process.
    EXPECT_EXIT(
        {
            test::RefuseNewThreads();
            Runs runs(300);
            ParallelFor(300, [&](std::size_t i) { runs.record(i); });
            const bool alone = runs.threads == std::set{std::this_thread::get_id()};
            bool propagated = false;
            try {
                ParallelFor(10, [](std::size_t i) {
                    if (i == 3) throw std::runtime_error("three");
                });
            } catch (const std::runtime_error&) {
                propagated = true;
            }
            std::_Exit(runs.eachOnce() && alone && propagated ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velk
