/*
 * Runs queued functions on one worker thread that is made on demand and can be left behind at
 * exit. Post fills the worker's deque, Serve empties it with no lock held during a send, and Stop
 * takes the worker away and waits for a limited time. mutex_ guards worker_ and stopped_, the
 * worker's mutex guards its deque and flags; where both are held, mutex_ is taken first.
 */
#include "core/TelemetrySendQueue.h"

#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include "core/ThreadStarter.h"

namespace velk {

struct TelemetrySendQueue::Worker {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> sends;
    // True while a send has left the deque but not ended, so an empty deque alone does not mean
    // done.
    bool sending = false;
    bool stopping = false;
    std::thread thread;
};

TelemetrySendQueue::~TelemetrySendQueue() {
    Stop();
}

void TelemetrySendQueue::Post(std::function<void()> send) {
    {
        // Held while queuing, so that a send is either queued before Stop or run here after it.
        std::lock_guard lock(mutex_);
        if (!stopped_ && !worker_) worker_ = StartWorker();
        if (worker_) {
            {
                std::lock_guard workerLock(worker_->mutex);
                worker_->sends.push_back(std::move(send));
            }
            worker_->changed.notify_all();
            return;
        }
    }
    // Reached with mutex_ released, so a slow send here does not block other callers.
    Run(send);
}

void TelemetrySendQueue::Stop() {
    std::shared_ptr<Worker> worker;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        worker.swap(worker_);
    }
    if (!worker) return;
    std::unique_lock lock(worker->mutex);
    worker->stopping = true;
    worker->changed.notify_all();
    const bool done = worker->changed.wait_for(
        lock, stopWait_, [&] { return worker->sends.empty() && !worker->sending; });
    if (done) {
        // Serve needs this mutex to see stopping and return, so joining with it held would
        // deadlock.
        lock.unlock();
        worker->thread.join();
        return;
    }
    worker->sends.clear();
    lock.unlock();
    worker->thread.detach();
}

void TelemetrySendQueue::Run(const std::function<void()>& send) noexcept {
    try {
        send();
    } catch (...) {
        // Telemetry never takes the program down; a send that failed is simply not sent.
    }
}

void TelemetrySendQueue::Serve(Worker& worker) {
    std::unique_lock lock(worker.mutex);
    for (;;) {
        worker.changed.wait(lock, [&] { return !worker.sends.empty() || worker.stopping; });
        // Tested after stopping wakes the wait, so sends still queued are run before the thread
        // ends.
        if (worker.sends.empty()) return;
        std::function<void()> send = std::move(worker.sends.front());
        worker.sends.pop_front();
        worker.sending = true;
        lock.unlock();
        Run(send);
        send = nullptr;  // what the send holds goes before it counts as done
        lock.lock();
        worker.sending = false;
        worker.changed.notify_all();
    }
}

std::shared_ptr<TelemetrySendQueue::Worker> TelemetrySendQueue::StartWorker() {
    auto worker = std::make_shared<Worker>();
    // The lambda's own shared_ptr keeps the Worker alive for a detached thread.
    std::vector<std::thread> threads = StartThreads(1, [worker](std::size_t) { Serve(*worker); });
    if (threads.empty()) return nullptr;
    worker->thread = std::move(threads.front());
    return worker;
}

}  // namespace velk
