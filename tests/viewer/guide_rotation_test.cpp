/*
 * Checks the two angle helpers for turning guides: one reduces a difference of angles to at most
 * half a turn, the other optionally rounds a rotation to steps of 15 degrees.
 */
#include "viewer/overlay/GuideRotation.h"

#include <gtest/gtest.h>

#include <numbers>

namespace velk {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

TEST(GuideRotation, StepsAcrossTheAtan2JumpAreSmall) {
    struct Case {
        double step;
        double expected;
    };
    // Whole turns are taken off and an exact half turn keeps its sign: 5 pi less two turns is pi,
    // and -5 pi gives -pi.
    const Case cases[] = {
        {0.1, 0.1},
        {-0.1, -0.1},
        // From 179 to -179 degrees is a 2 degree turn, not -358.
        {-358 * kDegree, 2 * kDegree},
        {358 * kDegree, -2 * kDegree},
        {kPi, kPi},
        {-kPi, -kPi},
        {5 * kPi, kPi},
        {-5 * kPi, -kPi},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(WrappedAngleStep(c.step), c.expected, 1e-12) << c.step;
    }
}

TEST(GuideRotation, SnapRoundsToFifteenDegreesWithHalvesAwayFromZero) {
    struct Case {
        double degrees;
        bool snap;
        double expectedDegrees;
    };
    // 22.4 / 15 is 1.49 and rounds to 1, giving 15; -7.5 / 15 is -0.5 and rounds to -1, giving
    // -15.
    const Case cases[] = {
        {20, false, 20},   {20, true, 15},   {7, true, 0},       {7.5, true, 15},
        {-7.5, true, -15}, {22.4, true, 15}, {22.6, true, 30},   {-20, true, -15},
        {0, true, 0},      {44, true, 45},   {-52.6, true, -60}, {-52.4, true, -45},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SnappedRotation(c.degrees * kDegree, c.snap), c.expectedDegrees * kDegree,
                    1e-12)
            << c.degrees << (c.snap ? " snapped" : "");
    }
}

}  // namespace
}  // namespace velk
