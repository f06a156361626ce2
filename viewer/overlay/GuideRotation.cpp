/*
 * Keeps the angle steps of a rotation drag continuous and rounds the total when snapping.
 */
#include "viewer/overlay/GuideRotation.h"

#include <cmath>
#include <numbers>

namespace velk {

double WrappedAngleStep(double step) {
    constexpr double kPi = std::numbers::pi;
    while (step > kPi) {
        step -= 2.0 * kPi;
    }
    while (step < -kPi) {
        step += 2.0 * kPi;
    }
    return step;
}

double SnappedRotation(double accumulated, bool snap) {
    constexpr double kSnapStep = std::numbers::pi / 12.0;
    // For example, 0.30 is 1.15 steps and snaps to 0.262.
    return snap ? std::round(accumulated / kSnapStep) * kSnapStep : accumulated;
}

}  // namespace velk
