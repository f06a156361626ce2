#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// JSON string escaping of the log format: short forms for tab, LF, CR, quote and
// backslash, \u00xx for other control bytes, every other byte unchanged.
std::string EscapeJsonString(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC.
std::string FormatUtcTimestamp(std::chrono::system_clock::time_point when);
std::string FormatUtcTimestamp();

// Eight lowercase hexadecimal digits.
std::string FormatHex8(std::uint32_t value);

}  // namespace velk
