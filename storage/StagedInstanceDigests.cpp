/*
 * Each staged copy gets a rising number and is queued for one worker thread, which hashes the
 * files in the order they came. Finishing lets the queue run empty, joins the worker and keeps the
 * digests whose number is still the instance's latest. The mutex guards the queue, the maps and
 * the flags while the worker lives.
 */
#include "storage/StagedInstanceDigests.h"

#include <system_error>
#include <utility>

#include "storage/FileDigest.h"

namespace velk {

StagedInstanceDigests::StagedInstanceDigests() {
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the seal digests every file itself.
    }
}

StagedInstanceDigests::~StagedInstanceDigests() {
    stop(false);
}

void StagedInstanceDigests::noteStaged(const std::string& instanceId, std::filesystem::path path) {
    {
        const std::lock_guard lock(mutex_);
        // Nothing changes after the stop, so finish can read lastCopy_ without the lock.
        if (stopping_) return;
        const std::uint64_t copy = ++copies_;
        lastCopy_[instanceId] = copy;
        // Without a worker nothing would empty the queue, so no job is added and finish returns no
        // digests.
        if (!worker_.joinable()) return;
        waiting_.push_back({instanceId, std::move(path), copy});
    }
    wake_.notify_one();
}

std::map<std::string, std::string> StagedInstanceDigests::finish() {
    stop(true);
    std::map<std::string, std::string> digests;
    for (const auto& [instanceId, copy] : lastCopy_) {
        const auto found = digests_.find(instanceId);
        // If copy 1 was digested and copy 3 of the same instance could not be read, the numbers 1
        // and 3 differ and the stale digest is left out.
        if (found != digests_.end() && found->second.copy == copy) {
            digests.emplace(instanceId, found->second.hex);
        }
    }
    return digests;
}

void StagedInstanceDigests::stop(bool drain) {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        draining_ = drain;
        if (!drain) waiting_.clear();
    }
    wake_.notify_one();
    // Joined outside the lock, which the worker needs in order to end. After finish the thread is
    // no longer joinable, so the destructor's stop passes straight through.
    if (worker_.joinable()) worker_.join();
}

void StagedInstanceDigests::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // When draining, the loop returns only once the queue is empty; otherwise it returns at
        // the stop, after the file in hand.
        if (waiting_.empty() || (stopping_ && !draining_)) return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // Hashing runs unlocked, so noteStaged need not wait for a whole file to be read.
        lock.unlock();
        FileDigest digest = Sha256HexOfFile(job.path);
        lock.lock();
        if (digest.failure == DigestFailure::None) {
            digests_[job.instanceId] = {job.copy, std::move(digest.hex)};
        }
    }
}

}  // namespace velk
