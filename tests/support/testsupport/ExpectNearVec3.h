#pragma once

#include "imaging/core/Vec3.h"

#include <gtest/gtest.h>

namespace velk::test {

// Each component of a within eps of b's.
inline void ExpectNear(const img::Vec3& a, const img::Vec3& b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace velk::test
