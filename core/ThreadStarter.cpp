#include "core/ThreadStarter.h"

#include <exception>
#include <utility>

namespace velk {

std::thread StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

std::vector<std::thread> StartThreads(std::size_t count,
                                      const std::function<void(std::size_t)>& body,
                                      const ThreadStarter& start) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        try {
            threads.push_back(start([body, t] { body(t); }));
        } catch (const std::exception&) {
            // std::system_error when the system has no thread left, std::bad_alloc when there
            // is no memory for one: either way the threads already made carry the work.
            break;
        }
    }
    return threads;
}

}  // namespace velk
