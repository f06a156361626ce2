#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velk {

// Builds text in a caller's fixed buffer without allocating, locking or touching locale, so
// it may run inside a signal handler. Text that does not fit is cut and marks the result.
class SignalSafeText {
public:
    SignalSafeText(char* buffer, std::size_t capacity) noexcept;

    SignalSafeText& Append(std::string_view text) noexcept;
    // Left-padded with "0" to at least minDigits digits (after a "-" for negative values).
    SignalSafeText& AppendDecimal(std::int64_t value, int minDigits = 1) noexcept;
    SignalSafeText& AppendHex(std::uint64_t value) noexcept;  // "0x" and lowercase digits
    // Ends the text with a NUL; false when anything was cut.
    bool Terminate() noexcept;

    const char* data() const noexcept { return buffer_; }
    std::size_t size() const noexcept { return size_; }
    bool fits() const noexcept { return fits_; }

private:
    void Put(char c) noexcept;

    char* buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    bool fits_ = true;
};

}  // namespace velk
