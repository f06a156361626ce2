#include "storage/ViewerCachePolicy.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "storage/FileTime.h"
#include "storage/StudyDirectoryLocks.h"
#include "storage/ViewerCacheEntries.h"
#include "storage/ViewerStorageScope.h"

namespace velk {

namespace {

constexpr std::uint32_t kMaxRetentionDays = 365;

struct Study {
    ViewerCacheEntry entry;
    bool locked = false;  // a writer held its archive lock when we tried to remove it
};

// Removes the study unless a writer holds one of its archive locks; the locks stay held
// during the removal so that no writer starts on it meanwhile.
bool RemoveUnlessLocked(Study& study, const char* failureText) {
    const auto locks = StudyDirectoryLocks::TryHoldAll(study.entry.path);
    if (!locks) {
        study.locked = true;
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(study.entry.path, ec);
    if (ec) throw std::runtime_error(failureText);
    study.entry.bytes = 0;
    return true;
}

ViewerCachePolicyResult ClearSessionOnlyCache(const std::filesystem::path& scopedRoot,
                                              std::size_t studyCount) {
    std::error_code ec;
    if (!std::filesystem::exists(scopedRoot, ec) || ec) return {};
    std::filesystem::remove_all(scopedRoot, ec);
    if (ec) throw std::runtime_error("Unable to clear session-only viewer cache");
    return {0, 0, studyCount};
}

}  // namespace

ViewerCachePolicyResult EnforceViewerCachePolicy(const std::filesystem::path& cacheRoot,
                                                 const QString& scope,
                                                 const ViewerCachePolicy& policy,
                                                 std::int64_t now) {
    if (policy.retentionDays > kMaxRetentionDays) {
        throw std::invalid_argument("Viewer cache retention is outside the allowed range");
    }
    const std::filesystem::path scopedRoot = ResolveScopedCacheRoot(cacheRoot, scope);
    std::vector<Study> studies;
    for (auto& entry : ListViewerCacheEntries(scopedRoot)) studies.push_back({entry});
    if (policy.retentionDays == 0) return ClearSessionOnlyCache(scopedRoot, studies.size());

    ViewerCachePolicyResult result;
    const std::int64_t cutoff = SaturatingSubtract(
        now, static_cast<std::int64_t>(policy.retentionDays) * kFileTimeUnitsPerDay);
    for (Study& study : studies) {
        if (SystemTimeFromFileTime(study.entry.lastWriteTime) < cutoff &&
            RemoveUnlessLocked(study, "Unable to remove an expired viewer cache entry")) {
            ++result.removedDirectories;
        }
    }

    // Empty directories are neither removed by the quota nor counted; a locked study keeps
    // its bytes, so it stays in the sum and the count.
    std::erase_if(studies, [](const Study& s) { return s.entry.bytes == 0; });
    std::sort(studies.begin(), studies.end(), [](const Study& a, const Study& b) {
        return a.entry.lastWriteTime < b.entry.lastWriteTime;
    });
    std::uint64_t sum = 0;
    for (const Study& study : studies) sum += study.entry.bytes;
    for (Study& study : studies) {
        if (sum <= policy.maxBytes) break;
        if (study.locked) continue;
        const std::uint64_t bytes = study.entry.bytes;
        if (RemoveUnlessLocked(study, "Unable to enforce the viewer cache quota")) {
            sum -= bytes;
            ++result.removedDirectories;
        }
    }
    result.remainingBytes = sum;
    result.remainingDirectories = static_cast<std::uint64_t>(std::count_if(
        studies.begin(), studies.end(), [](const Study& s) { return s.entry.bytes != 0; }));
    return result;
}

}  // namespace velk
