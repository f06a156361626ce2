#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>

namespace velk {

struct ViewerCachePolicy {
    std::uint32_t retentionDays = 0;  // 0: the cache lives only for the session; at most 365
    std::uint64_t maxBytes = 0;
};

struct ViewerCachePolicyResult {
    std::uint64_t remainingBytes = 0;
    std::uint64_t remainingDirectories = 0;
    std::uint64_t removedDirectories = 0;
};

// Removes whole study directories of the scoped cache: all of them for a session-only
// policy, else those older than the retention period and then the oldest until the quota
// holds. A study whose archive lock a writer holds is skipped and counted as remaining.
// now: the system time in 100-ns units since 1970-01-01 UTC.
ViewerCachePolicyResult EnforceViewerCachePolicy(const std::filesystem::path& cacheRoot,
                                                 const QString& scope,
                                                 const ViewerCachePolicy& policy, std::int64_t now);

}  // namespace velk
