#pragma once

#include <cstddef>
#include <functional>

#include "core/ThreadStarter.h"

namespace velk {

struct ParallelForOptions {
    // Threads in all, the calling one included; 0 means one per core.
    std::size_t maxThreads = 0;
    ThreadStarter startThread = StartThread;
};

// Runs work(i) for every i below count on the calling thread and on helper threads, each taking
// the next index as it becomes free, and returns when all have ended. Helpers that cannot be
// made leave their share to the others, down to the calling thread alone. After the first
// exception no further index is started; that exception is rethrown here.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work,
                 const ParallelForOptions& options = {});

}  // namespace velk
