#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// Keeps ASCII letters, digits, "-" and "."; a space or "_" becomes "-"; every other byte is
// dropped. An empty result gives the fallback.
std::string SanitizeDumpNamePart(std::string_view text, std::string_view fallback);

// Writes prefix, the milliseconds (at least 13 digits), "-", the process id and ".dmp" with a
// final NUL. Async-signal-safe. False when the name does not fit the buffer.
bool FormatDumpFileName(char* buffer, std::size_t capacity, std::string_view prefix,
                        std::int64_t unixMs, std::int64_t pid) noexcept;

}  // namespace velk
