#pragma once

#include <cstddef>
#include <functional>

namespace velk {

// Runs work(i) for every i below count on the calling thread and up to three helpers, each
// taking the next index as it becomes free. The first exception is rethrown after all ended.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace velk
