/*
 * Runs the numbered bands of one job on a fixed set of worker threads together with the calling
 * thread. run() publishes a job under a new generation number, then the caller and the workers
 * claim band numbers from a shared atomic cursor in drain(). The caller returns once the count of
 * finished bands reaches the total. Idle workers poll for a new generation for a short while and
 * then sleep on it.
 */
#include "imaging/ResliceThreadPool.h"

#include <algorithm>
#include <chrono>

namespace velk::img {

namespace {

// How long an idle worker keeps polling for the next job before it sleeps: long enough to
// span the gap between the reslices of a drag or a benchmark loop.
constexpr auto kSpinTime = std::chrono::microseconds(2000);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

ResliceThreadPool& ResliceThreadPool::instance() {
    // One thread fewer than the hardware offers, since the caller works too: 8 gives 7 workers. An
    // unknown count is reported as 0 and gives none, and run() then does all the work itself.
    static ResliceThreadPool pool(
        std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1));
    return pool;
}

ResliceThreadPool::ResliceThreadPool(int workerCount) {
    workers_.reserve(static_cast<std::size_t>(workerCount));
    for (int w = 0; w < workerCount; ++w) {
        workers_.emplace_back([this] { workerLoop(); });
    }
}

ResliceThreadPool::~ResliceThreadPool() {
    // Set before the generation changes, so a worker woken by the new number finds the flag and
    // leaves instead of looking for a job.
    stopping_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void ResliceThreadPool::run(int bands, const std::function<void(int)>& band) {
    if (bands <= 0) {
        return;
    }
    // Held for the whole call: the job fields describe a single job, so a second caller waits
    // here.
    std::lock_guard lock(callers_);
    if (workers_.empty() || bands == 1) {
        for (int b = 0; b < bands; ++b) {
            band(b);
        }
        return;
    }
    const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
    // Only a pointer to the caller's function is stored, which is one reason why run() has to wait
    // for the last band before it returns.
    job_.store(&band, std::memory_order_relaxed);
    bands_.store(bands, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    // The upper half holds the generation and the lower half the next band, starting at 0.
    cursor_.store(std::uint64_t{generation} << 32, std::memory_order_release);
    generation_.store(generation, std::memory_order_release);
    generation_.notify_all();
    drain(generation);
    while (finished_.load(std::memory_order_acquire) < bands) {
        cpuRelax();
    }
}

void ResliceThreadPool::drain(std::uint32_t generation) {
    const std::function<void(int)>* job = job_.load(std::memory_order_acquire);
    const int bands = bands_.load(std::memory_order_acquire);
    std::uint64_t cursor = cursor_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::uint32_t>(cursor >> 32) != generation ||
            static_cast<int>(cursor & 0xffffffffu) >= bands) {
            return;
        }
        // A failed exchange puts the current value into cursor, so the next pass tests generation
        // and band again. With 4 bands the lower half goes 0, 1, 2, 3, and whoever reads 4
        // returns.
        if (!cursor_.compare_exchange_weak(cursor, cursor + 1, std::memory_order_acq_rel)) {
            continue;
        }
        (*job)(static_cast<int>(cursor & 0xffffffffu));
        // Pairs with the acquire load in run(), so the caller sees what the bands wrote.
        finished_.fetch_add(1, std::memory_order_release);
        cursor = cursor_.load(std::memory_order_acquire);
    }
}

void ResliceThreadPool::workerLoop() {
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t generation = generation_.load(std::memory_order_acquire);
        if (generation == seen) {
            const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
            int polls = 0;
            while ((generation = generation_.load(std::memory_order_acquire)) == seen) {
                cpuRelax();
                // The clock is read only on every 64th poll. The wait sleeps only while the value
                // still equals seen, so a job published just before it is not missed.
                if (++polls % 64 == 0 && std::chrono::steady_clock::now() > spinUntil) {
                    generation_.wait(seen, std::memory_order_acquire);
                }
            }
        }
        if (stopping_.load()) {
            return;
        }
        seen = generation;
        drain(generation);
    }
}

}  // namespace velk::img
