/*
 * Builds the file time conversions on three clamping operations, so the scaling to 100-nanosecond
 * units and the epoch shift each stop at a limit by themselves.
 */
#include "storage/FileTime.h"

#include <limits>

namespace velk {

namespace {
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
}  // namespace

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? kMax : kMin;
}

std::int64_t SaturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // Subtracting a negative b can only overflow upwards, a positive one only downwards.
    return b < 0 ? kMax : kMin;
}

std::int64_t SaturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    // An overflow rules out a zero operand, so differing signs mean the product fell below the
    // minimum.
    return (a < 0) != (b < 0) ? kMin : kMax;
}

std::int64_t FileTimeFromTimespec(const std::timespec& time) {
    const std::int64_t units = SaturatingAdd(
        SaturatingMultiply(static_cast<std::int64_t>(time.tv_sec), kFileTimeUnitsPerSecond),
        static_cast<std::int64_t>(time.tv_nsec / 100));
    return SaturatingAdd(units, kFileTimeToUnixEpoch);
}

std::int64_t SystemTimeFromFileTime(std::int64_t fileTime) {
    return SaturatingSubtract(fileTime, kFileTimeToUnixEpoch);
}

}  // namespace velk
