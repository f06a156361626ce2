#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velk {

// SHA-256 digests of instance files as they are staged, made on a thread of its own while the
// rest of the series arrives, so that sealing the archive need not read every file again. A
// file staged once more (a stream that failed half-way, then downloaded again) counts by its
// last copy only.
class StagedInstanceDigests {
public:
    StagedInstanceDigests();
    // Stops at once: digests still waiting are dropped.
    ~StagedInstanceDigests();
    StagedInstanceDigests(const StagedInstanceDigests&) = delete;
    StagedInstanceDigests& operator=(const StagedInstanceDigests&) = delete;

    // The file of instanceId at path has just been written whole. Any thread may call it.
    void noteStaged(const std::string& instanceId, std::filesystem::path path);
    // Waits until every noted file is digested and stops. The hexadecimal digest of each
    // instance's last staged copy, where reading it succeeded; nothing is noted afterwards.
    std::map<std::string, std::string> finish();

private:
    struct Job {
        std::string instanceId;
        std::filesystem::path path;
        std::uint64_t copy = 0;
    };
    struct Digest {
        std::uint64_t copy = 0;
        std::string hex;
    };

    void run();
    void stop(bool drain);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    std::map<std::string, std::uint64_t> lastCopy_;
    std::map<std::string, Digest> digests_;
    std::uint64_t copies_ = 0;
    bool stopping_ = false;
    bool draining_ = false;
    std::thread worker_;
};

}  // namespace velk
