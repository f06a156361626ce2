#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace velk {

// Runs telemetry sends one at a time, in the order they were handed over, on a thread of its
// own, so that no caller (the GUI thread above all) waits for the network. The thread starts
// with the first send. When it cannot be made, or after Stop, a send runs on the caller's
// thread, as every send once did. Its initial state is constant, like the emitter's.
class TelemetrySendQueue {
public:
    // stopWait bounds the wait of Stop and of the destructor for the sends handed over.
    constexpr explicit TelemetrySendQueue(std::chrono::milliseconds stopWait)
        : stopWait_(stopWait) {}
    ~TelemetrySendQueue();
    TelemetrySendQueue(const TelemetrySendQueue&) = delete;
    TelemetrySendQueue& operator=(const TelemetrySendQueue&) = delete;

    // Queues send; whatever it throws is dropped.
    void Post(std::function<void()> send);
    // Takes no further sends and waits, at most stopWait, until those handed over are done.
    // Sends not begun by then are dropped; one still running is left to end on its own.
    void Stop();

private:
    struct Worker;

    static void Run(const std::function<void()>& send) noexcept;
    static void Serve(Worker& worker);
    // The worker with its thread started, or null when no thread can be made.
    static std::shared_ptr<Worker> StartWorker();

    std::chrono::milliseconds stopWait_;
    std::mutex mutex_;
    std::shared_ptr<Worker> worker_;  // shared with its thread, which may outlive the queue
    bool stopped_ = false;
};

}  // namespace velk
