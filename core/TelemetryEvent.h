#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velk {

// One usage event; zero and empty fields are filled in by TelemetryEmitter::Emit.
struct TelemetryEvent {
    std::string type;
    std::string name;
    std::int64_t at = 0;  // milliseconds since 1970-01-01 UTC; 0 = not set
    std::int64_t durationMs = 0;
    std::string sessionId;
    std::map<std::string, std::string> meta;
};

}  // namespace velk
