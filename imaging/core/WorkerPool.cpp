#include "imaging/core/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace velk::img {

namespace {

// How long a thread polls before it sleeps on a futex. Waking sleeping workers costs about
// 0.1 ms, several times an axis-aligned reslice (velk-bench-imaging reslice: 0.05 ms without
// polling, 0.017 ms with it); 0.2 ms spans the gaps between the bands of one job and between
// back-to-back reslices, and longer polls measured no faster.
constexpr auto kSpinTime = std::chrono::microseconds(200);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Returns value once it differs from old: polled for up to the spin time, then slept for.
template <class T>
T awaitChange(const std::atomic<T>& value, T old) {
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
    for (int polls = 1;; ++polls) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) {
            return now;
        }
        if (polls % 64 == 0 && std::chrono::steady_clock::now() > spinUntil) {
            value.wait(old, std::memory_order_acquire);
        } else {
            cpuRelax();
        }
    }
}

}  // namespace

WorkerPool& WorkerPool::instance() {
    static WorkerPool pool(std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1));
    return pool;
}

std::thread WorkerPool::startThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

WorkerPool::WorkerPool(int workerCount, const Starter& start)
    : shares_(static_cast<std::size_t>(std::max(0, workerCount)) + 1) {
    // The workers touch shares_ and workers_ only for a job, and a job is published after the
    // constructor has set both.
    workers_.reserve(shares_.size() - 1);
    for (int w = 0; w + 1 < static_cast<int>(shares_.size()); ++w) {
        try {
            workers_.push_back(start([this, w] { workerLoop(w); }));
        } catch (const std::exception&) {
            // No thread (std::system_error) or no memory for one: the threads made carry the
            // work, and the caller's share grows by the rest.
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    stopping_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::run(int bands, const std::function<void(int)>& band) {
    if (bands <= 0) {
        return;
    }
    std::lock_guard lock(callers_);
    finishStarted();
    if (workers_.empty() || bands == 1) {
        for (int b = 0; b < bands; ++b) {
            band(b);
        }
        return;
    }
    complete(publish(bands, band));
}

WorkerPool::Ticket WorkerPool::start(int bands, const std::function<void(int)>& band) {
    std::lock_guard lock(callers_);
    finishStarted();
    if (bands <= 0) {
        return 0;
    }
    if (workers_.empty()) {
        for (int b = 0; b < bands; ++b) {
            band(b);
        }
        return 0;
    }
    started_ = publish(bands, band);
    startedPending_ = true;
    return started_;
}

void WorkerPool::finish(Ticket ticket) {
    std::lock_guard lock(callers_);
    if (startedPending_ && started_ == ticket) {
        finishStarted();
    }
}

void WorkerPool::finishStarted() {
    if (startedPending_) {
        startedPending_ = false;
        complete(started_);
    }
}

WorkerPool::Ticket WorkerPool::publish(int bands, const std::function<void(int)>& band) {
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
    return generation;
}

void WorkerPool::complete(Ticket generation) {
    drain(generation, static_cast<int>(workers_.size()));
    const int bands = bands_.load(std::memory_order_acquire);
    for (int done = finished_.load(std::memory_order_acquire); done < bands;
         done = awaitChange(finished_, done)) {
    }
}

void WorkerPool::drain(std::uint32_t generation, int self) {
    const int bands = bands_.load(std::memory_order_acquire);
    // Counted once per thread: one shared increment per band made the threads queue up on
    // the counter's cache line for longer than a small job takes.
    const int done = runBands(generation, self, bands);
    // Only the last band wakes the caller; it sleeps until the count is complete.
    if (done > 0 && finished_.fetch_add(done, std::memory_order_acq_rel) + done == bands) {
        finished_.notify_one();
    }
}

int WorkerPool::runBands(std::uint32_t generation, int self, int bands) {
    const std::function<void(int)>* job = job_.load(std::memory_order_acquire);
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

void WorkerPool::workerLoop(int self) {
    std::uint32_t seen = 0;
    for (;;) {
        seen = awaitChange(generation_, seen);
        if (stopping_.load()) {
            return;
        }
        drain(seen, self);
    }
}

}  // namespace velk::img
