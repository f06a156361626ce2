#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/TelemetryConfig.h"
#include "core/TelemetryEvent.h"
#include "core/TelemetrySendQueue.h"

namespace velk {

// The process-wide usage-event batcher. Its initial state is constant (unconfigured, nothing
// pending), so it exists before any code runs. Batches are sent, and the queue file is read and
// written, on a sending thread of its own, one batch at a time in the order they were made, so
// that Emit and Flush return at once, on the GUI thread too.
class TelemetryEmitter {
public:
    static constexpr std::size_t kAutoSendCount = 20;
    static constexpr std::size_t kMaxQueuedEvents = 1000;
    // How long the exit waits for the batches handed to the sending thread (the exit flush
    // among them); a send still running then is given up with the process.
    static constexpr std::chrono::milliseconds kExitWait{5000};

    static TelemetryEmitter& Instance();

    void Configure(TelemetryConfig config);
    void Emit(TelemetryEvent event);
    // Hands the pending and the queued events to the sending thread and returns at once. The
    // future tells whether that send succeeded: true also when there was nothing to send.
    std::future<bool> Flush();

    // The POST body: compact JSON {"events":[...]}, invalid UTF-8 replaced, never throwing.
    static std::string SerializeBatch(const std::vector<TelemetryEvent>& events);

    constexpr TelemetryEmitter() = default;

private:
    static bool SendBatch(const std::string& endpoint, const std::vector<TelemetryEvent>& events);
    // Sends the queued events followed by batch; a batch that fails goes to the queue file.
    static bool FlushBatch(const std::string& endpoint, const std::filesystem::path& queuePath,
                           std::vector<TelemetryEvent> batch);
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
    // Last, so that a destroyed emitter first waits for its sends.
    TelemetrySendQueue sender_{kExitWait};
};

}  // namespace velk
