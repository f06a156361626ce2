/*
 * Spreads indexed work over threads that draw from one atomic counter, so a slow item holds up
 * only its own thread. Counter, flag and exception live on the caller's stack, so the helpers are
 * joined before the function returns or rethrows.
 */
#include "core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velk {

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work,
                 const ParallelForOptions& options) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const std::function<void(std::size_t)> drain = [&](std::size_t) {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::min({count, cores, options.maxThreads > 0 ? options.maxThreads : cores});
    // With count 0, threads is 0 and the test keeps threads - 1 from wrapping round; 3 items on 8
    // cores start two helpers.
    std::vector<std::thread> helpers =
        StartThreads(threads > 1 ? threads - 1 : 0, drain, options.startThread);
    drain(0);
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace velk
