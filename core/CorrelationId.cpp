/*
 * Keeps one id string per thread, which scopes replace and put back, and builds new ids from a
 * clock and a counter.
 */
#include "core/CorrelationId.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/LogFormat.h"

namespace velk {

namespace {
std::atomic<std::uint32_t> gLoadCounter{0};
}

std::string& CurrentCorrelationId() {
    thread_local std::string id;
    return id;
}

// The old id is copied before the body overwrites it, so nested scopes must end in reverse order
// on the same thread.
ScopedCorrelationId::ScopedCorrelationId(std::string id) : previous_(CurrentCorrelationId()) {
    CurrentCorrelationId() = std::move(id);
}

ScopedCorrelationId::~ScopedCorrelationId() { CurrentCorrelationId() = std::move(previous_); }

std::string NewLoadCorrelationId() {
    const auto steadyNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    // Keeps the low 32 bits, which wrap after about 49.7 days; the counter still separates ids.
    const auto millis = static_cast<std::uint32_t>(static_cast<std::uint64_t>(steadyNs / 1000000));
    const std::uint32_t load = gLoadCounter.fetch_add(1, std::memory_order_relaxed);
    return "sess-" + FormatHex8(millis) + "-load-" + FormatHex8(load);
}

}  // namespace velk
