/*
 * Formats text and numbers into a caller's buffer. Each appended character goes through Put, which
 * drops it and clears fits_ once the buffer is full. Terminate comes last, since no NUL is written
 * before it.
 */
#include "core/SignalSafeText.h"

namespace velk {

SignalSafeText::SignalSafeText(char* buffer, std::size_t capacity) noexcept
    : buffer_(buffer), capacity_(capacity) {}

void SignalSafeText::Put(char c) noexcept {
    if (size_ < capacity_) {
        buffer_[size_++] = c;
    } else {
        fits_ = false;
    }
}

SignalSafeText& SignalSafeText::Append(std::string_view text) noexcept {
    for (const char c : text) Put(c);
    return *this;
}

SignalSafeText& SignalSafeText::AppendDecimal(std::int64_t value, int minDigits) noexcept {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        Put('-');
        // Negating in unsigned arithmetic also works for the lowest int64, whose magnitude, 2^63,
        // has no signed form.
        magnitude = ~magnitude + 1;
    }
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Digits were collected lowest first, so padding goes out before they are reversed: 7 with
    // minDigits 3 gives "007".
    for (int i = count; i < minDigits; ++i) Put('0');
    while (count > 0) Put(digits[--count]);
    return *this;
}

SignalSafeText& SignalSafeText::AppendHex(std::uint64_t value) noexcept {
    Append("0x");
    char digits[16];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    while (count > 0) Put(digits[--count]);
    return *this;
}

bool SignalSafeText::Terminate() noexcept {
    if (size_ < capacity_) {
        buffer_[size_] = '\0';
    } else {
        fits_ = false;
        // A full buffer gives up its last character: "abcd" in 4 bytes becomes "abc" and the
        // result is false.
        if (capacity_ > 0) buffer_[capacity_ - 1] = '\0';
    }
    return fits_;
}

}  // namespace velk
