/*
 * Builds dump file names: one function cleans a name part using the heap, the other assembles the
 * whole name in the caller's buffer.
 */
#include "core/CrashDumpName.h"

#include "core/SignalSafeText.h"

namespace velk {

std::string SanitizeDumpNamePart(std::string_view text, std::string_view fallback) {
    std::string out;
    for (const char c : text) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (keep) {
            out += c;
        } else if (c == ' ' || c == '_') {
            // "My App_2" becomes "My-App-2".
            out += '-';
        }
    }
    // The fallback is returned as given, without being filtered.
    return out.empty() ? std::string(fallback) : out;
}

bool FormatDumpFileName(char* buffer, std::size_t capacity, std::string_view prefix,
                        std::int64_t unixMs, std::int64_t pid) noexcept {
    SignalSafeText name(buffer, capacity);
    // Padding to 13 digits keeps byte order equal to time order for one prefix.
    name.Append(prefix).AppendDecimal(unixMs, 13).Append("-").AppendDecimal(pid).Append(".dmp");
    return name.Terminate();
}

}  // namespace velk
