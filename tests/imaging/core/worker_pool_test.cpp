#include "imaging/core/WorkerPool.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/ThreadLimit.h"

namespace velk::img {
namespace {

// Runs one job of the given bands, at once or started and then finished, and says whether
// every band ran exactly once.
bool runsEachBandOnce(WorkerPool& pool, int bands, bool started = false) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(bands));
    const std::function<void(int)> band = [&](int b) {
        runs[static_cast<std::size_t>(b)].fetch_add(1);
    };
    if (started) {
        pool.finish(pool.start(bands, band));
    } else {
        pool.run(bands, band);
    }
    for (const auto& count : runs) {
        if (count.load() != 1) return false;
    }
    return true;
}

// Makes the first `allowed` threads and then refuses, as a system out of threads does.
WorkerPool::Starter rationedThreads(int allowed) {
    auto made = std::make_shared<int>(0);
    return [allowed, made](std::function<void()> body) {
        if (*made == allowed) {
            throw std::system_error(EAGAIN, std::generic_category(), "no thread");
        }
        ++*made;
        return std::thread(std::move(body));
    };
}

TEST(WorkerPool, RunsEveryBandOnceInJobAfterJob) {
    WorkerPool pool(5);
    for (int bands : {1, 2, 6, 7, 64, 1000}) {
        for (int repeat = 0; repeat < 50; ++repeat) {
            ASSERT_TRUE(runsEachBandOnce(pool, bands)) << bands;
        }
    }
}

TEST(WorkerPool, TwoCallersAtOnceEachGetEveryBandOnce) {
    WorkerPool pool(3);
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    // One caller runs its jobs, the other starts and finishes them, in turns.
    const auto caller = [&](int firstBands, bool started) {
        // Both start together, so that their jobs overlap from the first one on.
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        for (int repeat = 0; repeat < 2000; ++repeat) {
            if (!runsEachBandOnce(pool, firstBands + repeat % 13, started && repeat % 2 == 0))
                ++wrong;
        }
    };
    std::thread other(caller, 2, true);
    caller(5, false);
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(WorkerPool, AStartedJobRunsOnTheWorkersWhileTheCallerGoesOn) {
    WorkerPool pool(3);
    for (int repeat = 0; repeat < 20; ++repeat) {
        // Each band waits for the caller to be back from start(): run there, none would end.
        std::atomic<bool> callerBack{false};
        std::atomic<int> sawCallerBack{0};
        std::vector<std::atomic<int>> runs(24);
        const std::function<void(int)> band = [&](int b) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!callerBack.load() && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::yield();
            }
            if (callerBack.load()) ++sawCallerBack;
            runs[static_cast<std::size_t>(b)].fetch_add(1);
        };
        const WorkerPool::Ticket ticket = pool.start(24, band);
        callerBack = true;
        pool.finish(ticket);
        EXPECT_EQ(sawCallerBack.load(), 24);
        for (const auto& count : runs) ASSERT_EQ(count.load(), 1);
        pool.finish(ticket);  // finished already: returns at once
    }
}

TEST(WorkerPool, TheNextJobFromAnyCallerFinishesAStartedOneFirst) {
    WorkerPool pool(2);
    const std::function<void(int)> idle = [](int) {};
    const std::pair<const char*, std::function<void()>> nextJobs[] = {
        {"run here", [&] { pool.run(4, idle); }},
        {"started here", [&] { pool.finish(pool.start(4, idle)); }},
        {"run on another thread", [&] { std::thread([&] { pool.run(4, idle); }).join(); }},
    };
    for (const auto& [name, nextJob] : nextJobs) {
        std::vector<std::atomic<int>> runs(40);
        const std::function<void(int)> slowBand = [&](int b) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            runs[static_cast<std::size_t>(b)].fetch_add(1);
        };
        const WorkerPool::Ticket ticket = pool.start(40, slowBand);
        nextJob();
        for (const auto& count : runs) ASSERT_EQ(count.load(), 1) << name;
        pool.finish(ticket);
    }
}

TEST(WorkerPool, WithoutWorkersTheCallerRunsTheBands) {
    WorkerPool pool(0);
    EXPECT_EQ(pool.threadCount(), 1);
    int sum = 0;
    pool.run(4, [&](int band) { sum += band; });
    EXPECT_EQ(sum, 6);
    // A started job, too, is done before start() returns.
    const WorkerPool::Ticket ticket = pool.start(4, [&](int band) { sum += band; });
    EXPECT_EQ(sum, 12);
    pool.finish(ticket);
    EXPECT_EQ(sum, 12);
}

TEST(WorkerPool, WorkersThatCannotBeMadeLeaveTheBandsToTheOthers) {
    for (int allowed : {0, 1, 3}) {
        WorkerPool pool(6, rationedThreads(allowed));
        EXPECT_EQ(pool.threadCount(), allowed + 1);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        for (int repeat = 0; repeat < 20; ++repeat) {
            EXPECT_TRUE(runsEachBandOnce(pool, 48)) << allowed;
            pool.run(48, [&](int) {
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            });
        }
        EXPECT_LE(threads.size(), static_cast<std::size_t>(allowed + 1));
    }
}

TEST(WorkerPool, IdleWorkersSleep) {
    WorkerPool pool(4);
    ASSERT_TRUE(runsEachBandOnce(pool, 64));
    // Past the short poll after the job; from here on, polling workers would use a core each.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double before = cpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(cpuMs() - before, 30.0);
    EXPECT_TRUE(runsEachBandOnce(pool, 64));  // and they wake for the next job
}

// The real thing: a process whose address space leaves no room for another thread's stack.
TEST(WorkerPoolDeathTest, RunsOnTheCallerAloneWhenTheSystemRefusesThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::RefuseNewThreads();
            WorkerPool pool(4);
            const bool alone = pool.threadCount() == 1;
            std::_Exit(alone && runsEachBandOnce(pool, 16) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velk::img
