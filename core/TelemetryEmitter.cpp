#include "core/TelemetryEmitter.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "core/Logger.h"
#include "core/TelemetryEndpoint.h"
#include "core/TelemetryHttpSender.h"

namespace velk {

namespace {

constexpr std::string_view kComponent = "TelemetryEmitter";

union EmitterStorage {
    constexpr EmitterStorage() : emitter() {}
    ~EmitterStorage() {}
    TelemetryEmitter emitter;
};

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LogFields CountField(std::size_t count) {
    LogFields fields;
    return AddLogField(fields, "count", static_cast<std::int64_t>(count));
}

}  // namespace

TelemetryEmitter& TelemetryEmitter::Instance() {
    // Function-local rather than constinit: clang cannot constant-initialise libstdc++'s
    // std::string members, and a local static is ready on first use either way.
    static EmitterStorage storage;
    static std::once_flag teardownRegistered;
    std::call_once(teardownRegistered, [] { std::atexit([] { storage.emitter.TearDown(); }); });
    return storage.emitter;
}

void TelemetryEmitter::Configure(TelemetryConfig config) {
    std::lock_guard lock(mutex_);
    endpoint_ = std::move(config.endpoint);
    sessionId_ = std::move(config.sessionId);
    platform_ = std::move(config.platform);
    queuePath_ = config.queuePath.string();
}

void TelemetryEmitter::Emit(TelemetryEvent event) {
    if (event.at == 0) event.at = NowMs();
    std::vector<TelemetryEvent> full;
    std::string endpoint;
    {
        std::lock_guard lock(mutex_);
        if (event.sessionId.empty()) event.sessionId = sessionId_;
        event.meta.try_emplace("source", "desktop");
        event.meta.try_emplace("platform", platform_);
        pending_.push_back(std::move(event));
        if (pending_.size() >= kAutoSendCount) {
            full.swap(pending_);
            endpoint = endpoint_;
        }
    }
    // A full batch is sent once; if that fails its events are given up, not queued.
    if (!full.empty()) {
        sender_.Post([endpoint = std::move(endpoint), full = std::move(full)] {
            static_cast<void>(SendBatch(endpoint, full));
        });
    }
}

std::future<bool> TelemetryEmitter::Flush() {
    std::vector<TelemetryEvent> batch;
    std::string endpoint;
    std::filesystem::path queuePath;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty() && queuePath_.empty()) {
            std::promise<bool> nothingToSend;
            nothingToSend.set_value(true);
            return nothingToSend.get_future();
        }
        batch.swap(pending_);
        endpoint = endpoint_;
        queuePath = queuePath_;
    }
    // Shared, since the queue holds copyable sends; it hands an exception on to the future.
    auto flush = std::make_shared<std::packaged_task<bool()>>([endpoint = std::move(endpoint),
                                                               queuePath = std::move(queuePath),
                                                               batch = std::move(batch)]() mutable {
        return FlushBatch(endpoint, queuePath, std::move(batch));
    });
    std::future<bool> sent = flush->get_future();
    sender_.Post([flush] { (*flush)(); });
    return sent;
}

bool TelemetryEmitter::FlushBatch(const std::string& endpoint,
                                  const std::filesystem::path& queuePath,
                                  std::vector<TelemetryEvent> batch) {
    std::vector<TelemetryEvent> queued = LoadQueue(queuePath);
    // A queue file that cannot be removed keeps its events for a later flush; sending them now
    // as well would deliver them twice.
    if (!queued.empty() && SaveQueue(queuePath, {})) {
        queued.insert(queued.end(), std::make_move_iterator(batch.begin()),
                      std::make_move_iterator(batch.end()));
        batch.swap(queued);
    }
    if (batch.empty()) return true;

    if (SendBatch(endpoint, batch)) {
        Logger::Instance().Info(kComponent, "Flushed telemetry batch", CountField(batch.size()));
        return true;
    }
    std::vector<TelemetryEvent> retry = LoadQueue(queuePath);
    retry.insert(retry.end(), batch.begin(), batch.end());
    if (retry.size() > kMaxQueuedEvents) {
        retry.erase(retry.begin(), retry.end() - static_cast<std::ptrdiff_t>(kMaxQueuedEvents));
    }
    static_cast<void>(SaveQueue(queuePath, retry));
    Logger::Instance().Warn(kComponent, "Telemetry flush failed; queued for retry",
                            CountField(batch.size()));
    return false;
}

bool TelemetryEmitter::SendBatch(const std::string& endpoint,
                                 const std::vector<TelemetryEvent>& events) {
    if (endpoint.empty()) return false;
    const std::string body = SerializeBatch(events);
    const auto target = ParseTelemetryEndpoint(endpoint);
    return target && PostTelemetryBatch(*target, body);
}

void TelemetryEmitter::TearDown() {
    // Exit drops what is still pending, as documented; nothing is flushed. What was handed to
    // the sending thread before (the exit flush) still goes out, within kExitWait.
    std::vector<TelemetryEvent> released;
    {
        std::lock_guard lock(mutex_);
        released.swap(pending_);
    }
    sender_.Stop();
}

}  // namespace velk
