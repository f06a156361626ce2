#include "imaging/reslice/ResliceThreadPool.h"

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
    static ResliceThreadPool pool(
        std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1));
    return pool;
}

ResliceThreadPool::ResliceThreadPool(int workerCount)
    : shares_(static_cast<std::size_t>(workerCount) + 1) {
    workers_.reserve(static_cast<std::size_t>(workerCount));
    for (int w = 0; w < workerCount; ++w) {
        workers_.emplace_back([this, w] { workerLoop(w); });
    }
}

ResliceThreadPool::~ResliceThreadPool() {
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
    std::lock_guard lock(callers_);
    if (workers_.empty() || bands == 1) {
        for (int b = 0; b < bands; ++b) {
            band(b);
        }
        return;
    }
    const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
    finished_.store(0, std::memory_order_relaxed);
    for (Share& share : shares_) {
        share.cursor.store(std::uint64_t{generation} << 32, std::memory_order_release);
    }
    // Published after the cursors: a late worker that sees the new job also sees the new
    // cursors, so it never runs the new job under the previous job's claims.
    bands_.store(bands, std::memory_order_release);
    job_.store(&band, std::memory_order_release);
    generation_.store(generation, std::memory_order_release);
    generation_.notify_all();
    drain(generation, static_cast<int>(workers_.size()));
    while (finished_.load(std::memory_order_acquire) < bands) {
        cpuRelax();
    }
}

void ResliceThreadPool::drain(std::uint32_t generation, int self) {
    // Counted once per thread: one shared increment per band made the threads queue up on
    // the counter's cache line for longer than a small job takes.
    const int done = runBands(generation, self);
    if (done > 0) {
        finished_.fetch_add(done, std::memory_order_release);
    }
}

int ResliceThreadPool::runBands(std::uint32_t generation, int self) {
    const std::function<void(int)>* job = job_.load(std::memory_order_acquire);
    const int bands = bands_.load(std::memory_order_acquire);
    const int threads = threadCount();
    int done = 0;
    for (int turn = 0; turn < threads; ++turn) {
        const int owner = (self + turn) % threads;
        const int first = bands * owner / threads;
        const int count = bands * (owner + 1) / threads - first;
        std::atomic<std::uint64_t>& cursor = shares_[static_cast<std::size_t>(owner)].cursor;
        std::uint64_t seen = cursor.load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<std::uint32_t>(seen >> 32) != generation) {
                return done;  // a newer job: this one is done
            }
            const int claimed = static_cast<int>(seen & 0xffffffffu);
            if (claimed >= count) {
                break;
            }
            if (!cursor.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel)) {
                continue;
            }
            (*job)(first + claimed);
            ++done;
            seen = cursor.load(std::memory_order_acquire);
        }
    }
    return done;
}

void ResliceThreadPool::workerLoop(int self) {
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t generation = generation_.load(std::memory_order_acquire);
        if (generation == seen) {
            const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
            int polls = 0;
            while ((generation = generation_.load(std::memory_order_acquire)) == seen) {
                cpuRelax();
                if (++polls % 64 == 0 && std::chrono::steady_clock::now() > spinUntil) {
                    generation_.wait(seen, std::memory_order_acquire);
                }
            }
        }
        if (stopping_.load()) {
            return;
        }
        seen = generation;
        drain(generation, self);
    }
}

}  // namespace velk::img
