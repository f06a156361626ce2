#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/TelemetryConfig.h"
#include "core/TelemetryEvent.h"

namespace velk {

// The process-wide usage-event batcher. Its initial state is constant (unconfigured, nothing
// pending), so it exists before any code runs. Sending happens on the calling thread.
class TelemetryEmitter {
public:
    static constexpr std::size_t kAutoSendCount = 20;
    static constexpr std::size_t kMaxQueuedEvents = 1000;

    static TelemetryEmitter& Instance();

    void Configure(TelemetryConfig config);
    void Emit(TelemetryEvent event);
    // Sends the queued and the pending events; false when that send failed.
    bool Flush();

    // The POST body: compact JSON {"events":[...]}, invalid UTF-8 replaced, never throwing.
    static std::string SerializeBatch(const std::vector<TelemetryEvent>& events);

    constexpr TelemetryEmitter() = default;

private:
    static bool SendBatch(const std::string& endpoint, const std::vector<TelemetryEvent>& events);
    static std::vector<TelemetryEvent> LoadQueue(const std::filesystem::path& queuePath);
    // True when the queue file now holds the events (or is gone, for an empty list).
    static bool SaveQueue(const std::filesystem::path& queuePath,
                          const std::vector<TelemetryEvent>& events);
    void TearDown();

    std::mutex mutex_;
    std::string endpoint_;
    std::string sessionId_;
    std::string platform_;
    std::string queuePath_;
    std::vector<TelemetryEvent> pending_;
};

}  // namespace velk
