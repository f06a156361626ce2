/*
 * Checks the map between voxel indices and world positions, and what is derived from it: borders,
 * centre, corners, spacing along a direction and a geometry built from a plane. Integer indices
 * stand for voxel centres, so the volume reaches half a voxel beyond the first and last of them. A
 * rotated, anisotropic geometry is used where a mix-up of axes or spacings would otherwise go
 * unnoticed.
 */
#include "imaging/core/ImageGeometry.h"

#include "testsupport/ExpectNearVec3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk::img {
namespace {

constexpr double kEps = 1e-9;

using test::ExpectNear;

// Rotated 30 degrees about z, anisotropic spacing, 4 x 3 x 2 voxels.
ImageGeometry Oblique() {
    // The first two axes are perpendicular unit vectors turned within the xy plane, so the third
    // stays on z.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    return ImageGeometry({10, -5, 2}, Mat3({c, s, 0}, {-s, c, 0}, {0, 0, 1}), {0.5, 0.25, 2.0},
                         {4, 3, 2});
}

TEST(ImageGeometry, IndexAndWorldRoundTrip) {
    const ImageGeometry g = Oblique();
    const Vec3 index{1.25, 2.5, 0.75};
    ExpectNear(g.worldToIndex(g.indexToWorld(index)), index);
    // Voxel (1,0,0) lies one x spacing along axis 0 from the origin.
    ExpectNear(g.indexToWorld({1, 0, 0}), Vec3{10, -5, 2} + g.axis(0) * 0.5);
    ExpectNear(g.indexToWorld({0, 0, 1}), Vec3{10, -5, 4});
}

TEST(ImageGeometry, IsInsideAtTheHalfVoxelBorders) {
    const ImageGeometry g = Oblique();
    struct Case {
        Vec3 index;
        bool inside;
    };
    // Inside means -0.5 to dims - 0.5 on each axis, here up to 3.5, 2.5 and 1.5. The borders count
    // as inside, with a small tolerance for rounding in the round trip through world space: 1e-7
    // of a voxel beyond passes, 1e-5 does not.
    const Case cases[] = {
        {{-0.5, 0, 0}, true},    {{-0.5 - 1e-7, 0, 0}, true},  {{-0.5 - 1e-5, 0, 0}, false},
        {{3.5, 2.5, 1.5}, true}, {{4.0, 1, 1}, false},         {{0, 3.0, 0}, false},
        {{0, 0, 2.0}, false},    {{1.5, 1, 1.5 + 1e-7}, true}, {{1.5, 1, 1.5 + 1e-4}, false},
        {{0, -0.5, -0.5}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.isInside(g.indexToWorld(c.index)), c.inside)
            << c.index.x << "," << c.index.y << "," << c.index.z;
    }
}

TEST(ImageGeometry, CentreAndCorners) {
    const ImageGeometry g({0, 0, 0}, Mat3::identity(), {0.5, 0.25, 2.0}, {4, 3, 2});
    // The centre is index (1.5, 1, 0.5) times the spacing. Corner 0 has the low border on every
    // axis and corner 7 the high one.
    ExpectNear(g.centre(), {0.75, 0.25, 1.0});
    const auto corners = g.corners();
    ExpectNear(corners[0], {-0.25, -0.125, -1.0});
    ExpectNear(corners[7], {1.75, 0.625, 3.0});
}

TEST(ImageGeometry, SpacingAlongAxesAndObliqueNormals) {
    const ImageGeometry g({0, 0, 0}, Mat3::identity(), {0.5, 0.25, 2.0}, {4, 3, 2});
    EXPECT_NEAR(g.spacingAlong({1, 0, 0}), 0.5, kEps);
    // The direction's sign does not matter.
    EXPECT_NEAR(g.spacingAlong({0, -1, 0}), 0.25, kEps);
    EXPECT_NEAR(g.spacingAlong({0, 0, 1}), 2.0, kEps);
    // n = (1,0,1)/sqrt2: 1 / |(1/0.5, 0, 1/2) / sqrt2| = sqrt2 / sqrt(4.25).
    EXPECT_NEAR(g.spacingAlong(unit({1, 0, 1})), std::sqrt(2.0) / std::sqrt(4.25), kEps);
    // The image's own axes make the answer independent of its rotation.
    const ImageGeometry o = Oblique();
    EXPECT_NEAR(o.spacingAlong(o.axis(1)), 0.25, kEps);
    EXPECT_NEAR(o.spacingAlong(unit(o.axis(0) + o.axis(2))), std::sqrt(2.0) / std::sqrt(4.25),
                kEps);
}

TEST(ImageGeometry, FromPlaneStacksAlongRightCrossDown) {
    // Right and down are given with lengths 2 and 3 and must be normalised, or they would scale
    // the spacing.
    const ImageGeometry g =
        ImageGeometry::fromPlane({1, 2, 3}, {2, 0, 0}, {0, 0, -3}, {0.5, 0.5, 1.5}, {2, 2, 3});
    ExpectNear(g.axis(0), {1, 0, 0});
    ExpectNear(g.axis(1), {0, 0, -1});
    ExpectNear(g.axis(2), {0, 1, 0});
    // x = 1 + 0.5, y = 2 + 2 * 1.5 along the stacking axis, z = 3 - 0.5.
    ExpectNear(g.indexToWorld({1, 1, 2}), {1.5, 5, 2.5});
    EXPECT_EQ(g.timeSteps(), 1);
}

}  // namespace
}  // namespace velk::img
