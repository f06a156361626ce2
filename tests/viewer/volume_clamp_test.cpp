#include "viewer/mpr/VolumeClamp.h"

#include "mpr_views_fixture.h"
#include "viewer/mpr/PlaneVectorGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

using img::Vec3;

// 10 x 8 x 6 voxels of 1 x 2 x 0.5 mm from the origin: the box runs from -0.5 to 9.5 in x,
// -1 to 15 in y and -0.25 to 2.75 in z.
img::ImageGeometry Box() {
    return img::ImageGeometry({0, 0, 0}, img::Mat3::identity(), {1, 2, 0.5}, {10, 8, 6});
}

// The axial plane at z = 1 with u = +x and v = -y.
img::PlaneGeometry AxialAt1() {
    return img::PlaneGeometry({-0.5, 15, 1}, {1, 0, 0}, {0, -1, 0}, 10, 16);
}

TEST(VolumeClamp, APointOutsideStopsAtTheNearestPointOfTheBoxOnThePlane) {
    struct Case {
        const char* name;
        Vec3 point;
        Vec3 expected;
    };
    const Case cases[] = {
        {"inside stays", {3.3, 4.4, 1}, {3.3, 4.4, 1}},
        {"beyond one face slides along it", {20, 4.4, 1}, {9.5, 4.4, 1}},
        {"below the other face", {3, -7, 1}, {3, -1, 1}},
        {"beyond a corner", {-4, 30, 1}, {-0.5, 15, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clamped = ClampToVolumeOnPlane(Box(), AxialAt1(), c.point);
        ASSERT_TRUE(clamped.has_value());
        EXPECT_NEAR(img::norm(*clamped - c.expected), 0.0, 1e-9);
        EXPECT_TRUE(Box().isInside(*clamped));
    }
}

TEST(VolumeClamp, AnObliquePlaneKeepsThePointOnThePlaneAndInside) {
    const img::ImageGeometry box = test::TiltedAnisotropicBox();
    // A plane through the box centre turned 30 degrees about the box's first axis and 20 about
    // the world z axis.
    const Vec3 centre = box.centre();
    const Vec3 u = RotateVectorAboutAxis(box.axis(0), {0, 0, 1}, 0.35);
    const Vec3 v = RotateVectorAboutAxis(box.axis(1), box.axis(0), 0.52);
    const PlaneBasis axes = OrthonormalBasis(u, v);
    const img::PlaneGeometry plane(centre, axes.axisX, axes.axisY, 1, 1);
    for (const img::Vec2 far :
         {img::Vec2{80, 3}, img::Vec2{-60, -70}, img::Vec2{5, 90}, img::Vec2{-200, 10}}) {
        const Vec3 point = plane.unmap(far);
        ASSERT_FALSE(box.isInside(point));
        const auto clamped = ClampToVolumeOnPlane(box, plane, point);
        ASSERT_TRUE(clamped.has_value());
        EXPECT_TRUE(box.isInside(*clamped));
        EXPECT_NEAR(plane.signedDistance(*clamped), 0.0, 1e-9);
        // Nothing nearer on the plane is inside: a step towards the point leaves the box.
        const img::Vec2 at = plane.map(*clamped);
        const img::Vec2 towards = far - at;
        const double length = std::hypot(towards.x, towards.y);
        EXPECT_FALSE(box.isInside(plane.unmap(at + towards * (1e-3 / length))));
    }
}

TEST(VolumeClamp, APlaneThatMissesTheBoxGivesNothing) {
    const img::PlaneGeometry above({0, 0, 10}, {1, 0, 0}, {0, -1, 0}, 10, 16);
    EXPECT_FALSE(ClampToVolumeOnPlane(Box(), above, {3, 4, 10}).has_value());
    // A plane parallel to an index axis's slices but inside: clamping in the other two.
    const img::PlaneGeometry sagittal({4, 0, 0}, {0, 1, 0}, {0, 0, 1}, 16, 3);
    const auto clamped = ClampToVolumeOnPlane(Box(), sagittal, {4, 40, -9});
    ASSERT_TRUE(clamped.has_value());
    EXPECT_NEAR(img::norm(*clamped - Vec3{4, 15, -0.25}), 0.0, 1e-9);
}

}  // namespace
}  // namespace velk
