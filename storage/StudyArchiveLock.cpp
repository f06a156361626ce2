/*
 * Tries for the lock file again and again until it is held, an error other than Busy turns up or
 * the deadline passes, so a constructed object is one that got the lock.
 */
#include "storage/StudyArchiveLock.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace velk {

namespace {

ExclusiveLockFile AcquireWithin(const std::filesystem::path& path, std::int64_t timeoutMs) {
    if (timeoutMs < 0) throw std::invalid_argument("Study archive lock timeout cannot be negative");
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ExclusiveLockFile file(path, ExclusiveLockFile::Open::CreateIfMissing);
        if (file.held()) return file;
        if (file.state() != ExclusiveLockFile::State::Busy) {
            throw std::runtime_error("Cannot acquire study archive lock (system error " +
                                     std::to_string(file.error()) + ")");
        }
        // Tested after the try, so a timeout of 0 still makes one attempt; 25 ms gives tries at
        // about 0, 10, 20 and 30 ms.
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("Timed out waiting for another study archive writer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

// path_ is declared before file_ and so is initialised first; file_ must use path_, since lockFile
// has been moved from.
StudyArchiveLock::StudyArchiveLock(std::filesystem::path lockFile, std::int64_t timeoutMs)
    : path_(std::move(lockFile)), file_(AcquireWithin(path_, timeoutMs)) {}

}  // namespace velk
