#pragma once

#include <filesystem>
#include <string>

namespace velk {

struct TelemetryConfig {
    std::string endpoint;  // empty: nothing is sent
    std::string sessionId;
    std::string platform;
    std::filesystem::path queuePath;  // empty: failed batches are dropped
};

}  // namespace velk
