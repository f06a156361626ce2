/*
 * Posts small tasks to TelemetrySendQueue and observes their order, their threads and what happens
 * around shutdown. Posted work runs on one background thread in posting order; the destructor
 * waits for it, and Stop waits up to the bound given at construction. After Stop, or when the
 * system gives no thread, Post runs the work itself before it returns.
 */
#include "core/TelemetrySendQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testsupport/ThreadLimit.h"

namespace velk {
namespace {

using std::chrono::milliseconds;

TEST(TelemetrySendQueue, RunsTheSendsOneAtATimeInOrderOffTheCallersThread) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    {
        TelemetrySendQueue queue(milliseconds(5000));
        for (int i = 0; i < 100; ++i) {
            // i is copied because the loop may have moved on by the time the task runs; the rest
            // is declared outside the queue's block and outlives it.
            queue.Post([&, i] {
                // A second task under way would make ++running give 2.
                mostAtOnce = std::max(mostAtOnce.load(), ++running);
                {
                    const std::lock_guard lock(mutex);
                    order.push_back(i);
                    threads.push_back(std::this_thread::get_id());
                }
                --running;
            });
        }
    }  // waits for all of them
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 100);
}

TEST(TelemetrySendQueue, AFailingSendDoesNotStopTheOthers) {
    std::atomic<int> sent{0};
    {
        TelemetrySendQueue queue(milliseconds(5000));
        // An exception that left the thread function would end the process, so the queue has to
        // catch it.
        queue.Post([] { throw std::runtime_error("refused"); });
        queue.Post([&] { ++sent; });
    }
    EXPECT_EQ(sent.load(), 1);
}

TEST(TelemetrySendQueue, StopWaitsNoLongerThanItsBoundAndThenRunsSendsHere) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stuckDone{false};
    std::atomic<int> afterStuck{0};
    TelemetrySendQueue queue(milliseconds(100));
    queue.Post([released, &stuckDone] {
        released.wait_for(std::chrono::seconds(10));  // bounded, so a regression fails
        stuckDone = true;
    });
    queue.Post([&] { ++afterStuck; });
    queue.Stop();  // returns with the first send still stuck

    std::thread::id ranOn;
    // ranOn is read without a lock, which works only because the task has finished when Post
    // returns.
    queue.Post([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // The stuck task writes to stuckDone on this stack, so the test has to wait for it before it
    // returns.
    release.set_value();
    while (!stuckDone) std::this_thread::yield();
    // Gives a task that was kept after all time to show itself.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(afterStuck.load(), 0);  // not begun within the bound, so dropped
}

// The real thing: a process whose address space leaves no room for another thread's stack.
TEST(TelemetrySendQueueDeathTest, SendsOnTheCallersThreadWhenTheSystemRefusesThreads) {
    // The limit on threads holds for the child process alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::RefuseNewThreads();
            TelemetrySendQueue queue(milliseconds(5000));
            std::thread::id ranOn;
            queue.Post([&] { ranOn = std::this_thread::get_id(); });
            std::_Exit(ranOn == std::this_thread::get_id() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velk
