#pragma once

#include <cstdint>
#include <ctime>

namespace velk {

// File times on the 100-nanosecond scale counted from 1601-01-01 UTC. Every conversion
// saturates at the ends of the signed 64-bit range: file systems such as tmpfs keep times
// far beyond what that scale can hold, and a wrapped time would make an ancient directory
// look new (or the reverse).
inline constexpr std::int64_t kFileTimeUnitsPerSecond = 10'000'000;
inline constexpr std::int64_t kFileTimeUnitsPerDay = 24LL * 60 * 60 * kFileTimeUnitsPerSecond;
// The 100-nanosecond units between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kFileTimeToUnixEpoch = 116444736000000000LL;

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t SaturatingSubtract(std::int64_t a, std::int64_t b);
std::int64_t SaturatingMultiply(std::int64_t a, std::int64_t b);

// A stat time (seconds and nanoseconds since 1970) as a file time.
std::int64_t FileTimeFromTimespec(const std::timespec& time);

// A file time on the system clock's scale: 100-nanosecond units since 1970-01-01 UTC.
std::int64_t SystemTimeFromFileTime(std::int64_t fileTime);

}  // namespace velk
