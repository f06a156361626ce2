/*
 * Checks that a pool's run hands out every band exactly once, returns only when they are done, and
 * works with no workers at all.
 */
#include "imaging/reslice/ResliceThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace velk::img {
namespace {

TEST(ResliceThreadPool, RunsEveryBandOnceInJobAfterJob) {
    ResliceThreadPool pool(5);
    for (int bands : {1, 2, 6, 7, 64, 1000}) {
        for (int repeat = 0; repeat < 50; ++repeat) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(bands));
            pool.run(bands, [&](int band) { runs[static_cast<std::size_t>(band)].fetch_add(1); });
            for (int b = 0; b < bands; ++b) {
                ASSERT_EQ(runs[static_cast<std::size_t>(b)].load(), 1) << bands << " " << b;
            }
        }
    }
}

TEST(ResliceThreadPool, WithoutWorkersTheCallerRunsTheBands) {
    ResliceThreadPool pool(0);
    EXPECT_EQ(pool.threadCount(), 1);
    // A plain int is enough, since the caller alone runs the bands: 0 + 1 + 2 + 3 = 6.
    int sum = 0;
    pool.run(4, [&](int band) { sum += band; });
    EXPECT_EQ(sum, 6);
}

}  // namespace
}  // namespace velk::img
