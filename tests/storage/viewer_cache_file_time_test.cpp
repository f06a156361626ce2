/*
 * Checks the conversion from stat times to 64-bit file times, which count 100-ns units from 1601,
 * and the saturating arithmetic at values where plain arithmetic would overflow.
 */
#include <gtest/gtest.h>

#include <limits>

#include "storage/FileTime.h"

namespace velk {
namespace {

constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

TEST(FileTimeTest, ConvertsStatTimesAndSaturatesAtTheEnds) {
    struct Case {
        std::timespec time;
        std::int64_t fileTime;
    };
    // Seconds are scaled by 10^7 and then the 1970 offset is added, each step saturating. {1, 150}
    // adds 10,000,001 units, dropping the last 50 ns. -922337203686 s is already below the minimum
    // once scaled, so the result is the minimum plus the offset.
    const Case cases[] = {
        {{0, 0}, 116444736000000000},
        {{1, 150}, 116444736010000001},
        {{-11644473600, 0}, 0},  // 1601-01-01
        {{-2147483648, 0}, 116444736000000000 - 21474836480000000},
        {{922337203685, 0}, kMax},  // fits alone, overflows with the epoch
        {{-922337203686, 0}, kMin + 116444736000000000},
        {{9'000'000'000'000, 999'999'999}, kMax},
        {{-9'000'000'000'000, 0}, kMin + 116444736000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTimeFromTimespec(c.time), c.fileTime) << c.time.tv_sec;
    }
}

TEST(FileTimeTest, SystemScaleSaturates) {
    EXPECT_EQ(SystemTimeFromFileTime(116444736000000000), 0);
    // This direction subtracts the offset, so the low end saturates while the high end does not.
    EXPECT_EQ(SystemTimeFromFileTime(kMin), kMin);
    EXPECT_EQ(SystemTimeFromFileTime(kMax), kMax - 116444736000000000);
    EXPECT_EQ(SaturatingSubtract(kMin, 1), kMin);
    EXPECT_EQ(SaturatingSubtract(kMax, -1), kMax);
    EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(SaturatingMultiply(kMin, 2), kMin);
    EXPECT_EQ(SaturatingMultiply(-kMax, -2), kMax);
}

}  // namespace
}  // namespace velk
