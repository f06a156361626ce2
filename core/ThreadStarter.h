#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace velk {

// Makes a thread that runs body, or throws std::system_error, as std::thread does when the
// system has no thread to give. Tests pass their own to see how callers cope with that.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// The ThreadStarter of the running program: a plain std::thread.
std::thread StartThread(std::function<void()> body);

// Starts body(0), body(1), ... on up to count new threads and returns those it could make. The
// first thread that cannot be made ends the starting, so the caller goes on with fewer threads
// (none, at worst) instead of failing.
std::vector<std::thread> StartThreads(std::size_t count,
                                      const std::function<void(std::size_t)>& body,
                                      const ThreadStarter& start = StartThread);

}  // namespace velk
