/*
 * Filters the byte counts by whole MiB, so calls that stay within the last reported MiB end at the
 * first check.
 */
#include "viewer/study/StreamProgressReport.h"

#include <algorithm>

namespace velk {
namespace {

constexpr std::int64_t kMiB = 1048576;

}  // namespace

void StreamProgressReport::operator()(std::int64_t received, std::int64_t expected) {
    if (!progress_ || received < 0 || received / kMiB == lastMiB_) return;
    lastMiB_ = received / kMiB;
    if (expected < 1) {
        progress_(QStringLiteral("Receiving CBCT series \u2014 %1 MB").arg(lastMiB_), -1, -1);
        return;
    }
    // Rounds up, so 1572864 bytes expected (1.5 MiB) count as 2 MiB.
    const std::int64_t totalMiB = std::max<std::int64_t>(1, (expected + kMiB - 1) / kMiB);
    progress_(QStringLiteral("Receiving CBCT series"), static_cast<int>(lastMiB_),
              static_cast<int>(totalMiB));
}

}  // namespace velk
