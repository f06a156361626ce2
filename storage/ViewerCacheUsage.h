/*
 * Declares the totals of one scoped viewer cache and the function that computes them by scanning.
 */
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>

namespace velk {

struct ViewerCacheUsage {
    std::uint64_t bytes = 0;
    std::uint64_t studies = 0;  // empty study directories included
};

ViewerCacheUsage GetViewerCacheUsage(const std::filesystem::path& cacheRoot, const QString& scope);

}  // namespace velk
