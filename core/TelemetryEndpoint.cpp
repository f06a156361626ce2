/*
 * Cuts a URL into TLS flag, host, port and path by looking for "://", then the first slash, then
 * the first colon before that slash. Parts that are absent keep the defaults of TelemetryEndpoint.
 * With scheme https, "host:8443/in" gives TLS, "host", 8443 and "/in".
 */
#include "core/TelemetryEndpoint.h"

#include <cstdint>

namespace velk {

namespace {

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The integer at the start of the text, as strtol reads it (leading blanks, a sign, trailing
// characters ignored), saturated far beyond any port; no value without a digit.
std::optional<std::int64_t> ReadLeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Further digits are skipped once value reaches 2^40, so it stays below about 1.1e13 and
        // cannot overflow, yet is still far too large to pass as a port.
        if (value < (std::int64_t{1} << 40)) value = value * 10 + (text[i] - '0');
    }
    if (i == firstDigit) return std::nullopt;
    return negative ? -value : value;
}

// Compares without regard to ASCII case, so "HTTPS" matches as well. The length test keeps the
// index inside kHttps.
bool IsHttpsScheme(std::string_view scheme) {
    constexpr std::string_view kHttps = "https";
    if (scheme.size() != kHttps.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char lower =
            (scheme[i] >= 'A' && scheme[i] <= 'Z') ? scheme[i] - 'A' + 'a' : scheme[i];
        if (lower != kHttps[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<TelemetryEndpoint> ParseTelemetryEndpoint(std::string_view url) {
    const std::size_t separator = url.find("://");
    if (url.size() < 3 || separator == std::string_view::npos) return std::nullopt;
    TelemetryEndpoint endpoint;
    endpoint.tls = IsHttpsScheme(url.substr(0, separator));
    const std::string_view rest = url.substr(separator + 3);
    const std::size_t slash = rest.find('/');
    // Without a slash the count is npos, which takes all of rest, and the path stays "/".
    const std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) endpoint.path = rest.substr(slash);
    endpoint.host = authority;
    const std::size_t colon = authority.find(':');
    if (colon == std::string_view::npos) return endpoint;
    const auto port = ReadLeadingInteger(authority.substr(colon + 1));
    if (!port) return endpoint;
    // "8080x" reads as 8080 and passes, while "0", "-1" and "65536" refuse the whole URL.
    if (*port < 1 || *port > 65535) return std::nullopt;
    endpoint.host = authority.substr(0, colon);
    endpoint.port = static_cast<int>(*port);
    return endpoint;
}

}  // namespace velk
