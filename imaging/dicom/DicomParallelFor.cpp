/*
 * Spreads numbered tasks over several threads, the calling one included, which draw their indices
 * from one shared counter.
 */
#include "imaging/dicom/DicomParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velk::img {

void DicomParallelFor(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto work = [&] {
        // A thread takes a new index as soon as it is free, so uneven tasks balance out. After a
        // failure, tasks already running still finish.
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
    std::vector<std::thread> pool;
    // Starts at 1 because the caller works too: 4 cores and 10 tasks make 3 new threads.
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& thread : pool) thread.join();
    // Needs no lock, as every writer has been joined.
    if (error) std::rethrow_exception(error);
}

}  // namespace velk::img
