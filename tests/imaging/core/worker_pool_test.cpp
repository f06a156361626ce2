#include "imaging/core/WorkerPool.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "testsupport/ThreadLimit.h"

namespace velk::img {
namespace {

// Runs one job of the given bands and says whether every band ran exactly once.
bool runsEachBandOnce(WorkerPool& pool, int bands) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(bands));
    pool.run(bands, [&](int band) { runs[static_cast<std::size_t>(band)].fetch_add(1); });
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
    const auto caller = [&](int firstBands) {
        // Both start together, so that their jobs overlap from the first one on.
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        for (int repeat = 0; repeat < 2000; ++repeat) {
            if (!runsEachBandOnce(pool, firstBands + repeat % 13)) ++wrong;
        }
    };
    std::thread other(caller, 2);
    caller(5);
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(WorkerPool, WithoutWorkersTheCallerRunsTheBands) {
    WorkerPool pool(0);
    EXPECT_EQ(pool.threadCount(), 1);
    int sum = 0;
    pool.run(4, [&](int band) { sum += band; });
    EXPECT_EQ(sum, 6);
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
