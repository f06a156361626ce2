#pragma once

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace velk::test {

// Lowers this process's address-space limit to what it maps now plus half a thread stack, so
// that std::thread throws std::system_error while small allocations still succeed. Unlike a
// process-count limit this holds for root too. For a child process only (a death test): the
// limit cannot be raised again. Throws when no thread is refused after all.
inline void RefuseNewThreads() {
    std::size_t stack = 0;
    pthread_attr_t defaults;
    if (pthread_getattr_default_np(&defaults) != 0) throw std::runtime_error("no thread defaults");
    pthread_attr_getstacksize(&defaults, &stack);
    pthread_attr_destroy(&defaults);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages)) throw std::runtime_error("cannot read /proc/self/statm");
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + stack / 2;
    const rlimit lowered{limit, limit};
    if (setrlimit(RLIMIT_AS, &lowered) != 0) throw std::runtime_error("setrlimit failed");
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        return;
    }
    throw std::runtime_error("a thread was still made under the lowered limit");
}

}  // namespace velk::test
