#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk {

// Where a telemetry batch is posted.
struct TelemetryEndpoint {
    bool tls = false;  // only the "https" scheme; every other scheme is plain HTTP
    std::string host;
    int port = 443;
    std::string path = "/";

    bool operator==(const TelemetryEndpoint&) const = default;
};

// Splits "scheme://host[:port][/path]". No value when the text has no "://" or names a port
// outside 1..65535. A port text that is not a number leaves the colon in the host.
std::optional<TelemetryEndpoint> ParseTelemetryEndpoint(std::string_view url);

}  // namespace velk
