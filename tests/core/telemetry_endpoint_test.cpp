/*
 * Runs ParseTelemetryEndpoint over a table of URLs and compares each whole result, where an empty
 * optional means that the URL names no place to send to.
 */
#include "core/TelemetryEndpoint.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

struct EndpointCase {
    std::string url;
    // The values are, in order, whether TLS is used, the host, the port, and the path with its
    // query.
    std::optional<TelemetryEndpoint> expected;
};

TEST(TelemetryEndpointParsing, FollowsTheTable) {
    // The host part ends at the first slash after "://", so "h/p:99" has no port. A port is read
    // as a leading number: in ": \t+8080junk" the blanks and the plus sign are skipped and the
    // text after 8080 is ignored. The scheme is compared whole and without regard to case.
    const EndpointCase cases[] = {
        {"http://collector.example:8080/v1/events",
         TelemetryEndpoint{false, "collector.example", 8080, "/v1/events"}},
        {"udp://h:81/a/b?x=1", TelemetryEndpoint{false, "h", 81, "/a/b?x=1"}},
        // Without a port every scheme but https still goes out as plain HTTP, on 443.
        {"http://collector.example/v1", TelemetryEndpoint{false, "collector.example", 443, "/v1"}},
        {"http://collector.example", TelemetryEndpoint{false, "collector.example", 443, "/"}},
        {"https://collector.example", TelemetryEndpoint{true, "collector.example", 443, "/"}},
        {"HTTPS://collector.example:8443/in",
         TelemetryEndpoint{true, "collector.example", 8443, "/in"}},
        {"httpsx://h/", TelemetryEndpoint{false, "h", 443, "/"}},
        {"://", TelemetryEndpoint{false, "", 443, "/"}},
        // A port text that is not a number stays in the host.
        {"http://h:abc/x", TelemetryEndpoint{false, "h:abc", 443, "/x"}},
        {"http://h:/x", TelemetryEndpoint{false, "h:", 443, "/x"}},
        {"http://h: \t+8080junk/x", TelemetryEndpoint{false, "h", 8080, "/x"}},
        {"http://h/p:99", TelemetryEndpoint{false, "h", 443, "/p:99"}},
        {"http://h:1", TelemetryEndpoint{false, "h", 1, "/"}},
        {"http://h:65535", TelemetryEndpoint{false, "h", 65535, "/"}},
        // Ports outside 1..65535 are never sent.
        {"http://h:0/x", std::nullopt},
        {"http://h:65536/x", std::nullopt},
        {"http://h:-1/x", std::nullopt},
        {"http://h:99999999999999999999/x", std::nullopt},
        {"collector.example:8080/v1", std::nullopt},
        {"ab", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTelemetryEndpoint(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace velk
