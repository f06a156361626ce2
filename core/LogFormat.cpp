/*
 * Turns text, times and numbers into the pieces of a log line. The functions keep no state between
 * calls, so threads can use them at the same time.
 */
#include "core/LogFormat.h"

#include <ctime>

namespace velk {

std::string EscapeJsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (const char ch : text) {
        // Where char is signed, UTF-8 bytes above 0x7F would be negative and pass the test for
        // control bytes below; unsigned, they are copied unchanged.
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0x0F];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string FormatUtcTimestamp(std::chrono::system_clock::time_point when) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    auto seconds = static_cast<std::time_t>(millis / 1000);
    auto remainder = static_cast<int>(millis % 1000);
    // For -1 ms the division gives 0 s and remainder -1; this turns it into -1 s and 999 ms,
    // printed as 1969-12-31T23:59:59.999Z.
    if (remainder < 0) {  // before 1970: floor, so the remainder stays in 0..999
        remainder += 1000;
        --seconds;
    }
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[40];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string out(buffer, n);
    out += '.';
    // Digits are split by hand to keep leading zeros: 7 ms gives "007".
    out += static_cast<char>('0' + remainder / 100);
    out += static_cast<char>('0' + remainder / 10 % 10);
    out += static_cast<char>('0' + remainder % 10);
    out += 'Z';
    return out;
}

std::string FormatUtcTimestamp() { return FormatUtcTimestamp(std::chrono::system_clock::now()); }

std::string FormatHex8(std::uint32_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(8, '0');
    // Fills from the last digit backwards, so 0x2A gives "0000002a".
    for (int i = 7; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kHex[value & 0x0F];
    return out;
}

}  // namespace velk
