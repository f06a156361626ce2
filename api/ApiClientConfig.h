#pragma once

#include <QString>

#include <cstdint>

namespace velk {

// Copied into the client once; the client never changes it.
struct ApiClientConfig {
    QString baseUrl;
    std::int32_t requestTimeoutMs = 30000;
    std::int32_t downloadTimeoutMs = 180000;
    std::uint64_t maxJsonResponseBytes = 16777216;
    std::uint64_t maxDicomBytes = 536870912;
};

}  // namespace velk
