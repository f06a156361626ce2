/*
 * Compares a VTK camera with positions computed by hand after resets and turns around a ramp
 * volume. The fixture gives the scene a node, and the tests then use the scene's renderer without
 * drawing. Each turn follows the same order: reset, azimuth, elevation, then a new view-up at
 * right angles, with the clipping range last where it matters. The expected values need the focal
 * point, distance and axes as they stand after the reset.
 */
#include "imaging/volume3d/VolumeRenderScene.h"
#include "volume_scene_fixture.h"

#include <gtest/gtest.h>
#include <vtkCamera.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velk::img {
namespace {

// Copies the numbers out, because VTK hands back a pointer into the camera whose contents change
// with the next turn.
Vec3 toVec(const double* v) {
    return {v[0], v[1], v[2]};
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The 3D panel's camera reset, on a renderer that has never had a GL context.
class VolumeCameraTest : public testing::Test {
protected:
    void SetUp() override {
        image_ = test::rampVolume();
        scene_.setDataNode(test::volumeNode(image_));
    }
    vtkRenderer* renderer() { return scene_.renderer(); }
    vtkCamera* camera() { return renderer()->GetActiveCamera(); }

    ImagePtr image_;
    VolumeRenderScene scene_;
};

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(VolumeCameraTest, ResetCameraLooksAtTheMiddleOfTheVolume) {
    renderer()->ResetCamera();
    expectNear(toVec(camera()->GetFocalPoint()), image_->geometry().centre(), 1e-9);
    // The default camera looks along negative z, so the direction back to it is positive z.
    expectNear(unit(toVec(camera()->GetPosition()) - toVec(camera()->GetFocalPoint())),
               Vec3{0, 0, 1}, 1e-12);
    // Far enough back that the whole volume fits the view angle.
    double bounds[6];
    scene_.volume()->GetBounds(bounds);
    const double radius =
        0.5 * std::hypot(bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]);
    // A sphere of this radius around the volume fits the view when distance times the sine of half
    // the angle reaches the radius. At a half angle of 15 degrees that means a distance of about
    // 3.86 radii. The factor 0.999 leaves room for rounding.
    EXPECT_GE(camera()->GetDistance() * std::sin(radians(camera()->GetViewAngle() / 2)),
              radius * 0.999);
}

TEST_F(VolumeCameraTest, AzimuthThenElevationTurnAboutTheFocalPoint) {
    renderer()->ResetCamera();
    const double distance = camera()->GetDistance();
    camera()->Azimuth(25.0);
    camera()->Elevation(15.0);
    // Elevation leaves the view-up where it was; without this step its dot product with the
    // direction would be sin 15, about 0.26, and not 0.
    camera()->OrthogonalizeViewUp();

    const double a = radians(25.0);
    const double e = radians(15.0);
    // Starts from positive z with y up: azimuth alone gives (0.42, 0, 0.91), and elevation then
    // lifts the direction towards y.
    const Vec3 towardsCamera{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
    const Vec3 focal = toVec(camera()->GetFocalPoint());
    expectNear(focal, image_->geometry().centre(), 1e-9);
    expectNear(toVec(camera()->GetPosition()), focal + towardsCamera * distance, 1e-6);
    const Vec3 up = toVec(camera()->GetViewUp());
    EXPECT_NEAR(dot(up, towardsCamera), 0.0, 1e-12);
    EXPECT_NEAR(norm(up), 1.0, 1e-12);
    // This is the direction above tilted a further 90 degrees towards y, which makes it a unit
    // vector at right angles to it.
    expectNear(up, Vec3{-std::sin(e) * std::sin(a), std::cos(e), -std::sin(e) * std::cos(a)}, 1e-9);
}

TEST_F(VolumeCameraTest, ClippingRangeEnclosesTheVolumeAfterTheTurn) {
    renderer()->ResetCamera();
    camera()->Azimuth(25.0);
    camera()->Elevation(15.0);
    camera()->OrthogonalizeViewUp();
    // Has to follow the turn, since the depths of the volume change with the viewing direction.
    renderer()->ResetCameraClippingRange();

    const Vec3 position = toVec(camera()->GetPosition());
    const Vec3 forward = unit(toVec(camera()->GetFocalPoint()) - position);
    double nearest = 1e300;
    double farthest = 0.0;
    // A box has its nearest and farthest depth along a direction at corners, so checking the
    // corners covers the whole volume.
    for (const Vec3& corner : image_->geometry().corners()) {
        const double depth = dot(corner - position, forward);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    const double* range = camera()->GetClippingRange();
    EXPECT_GT(range[0], 0.0);
    EXPECT_LE(range[0], nearest);
    EXPECT_GE(range[1], farthest);
}

// The reset keeps the direction the camera had, so the turn is relative to wherever an earlier
// turn or drag left it: 25 degrees about the view-up, then 15 towards it.
TEST_F(VolumeCameraTest, TurnIsMeasuredFromWhereTheResetLeavesTheCamera) {
    renderer()->ResetCamera();
    // Leaves the camera at an odd angle and distance, so the second reset does not start from the
    // default view.
    camera()->Azimuth(70.0);
    camera()->Elevation(-20.0);
    camera()->OrthogonalizeViewUp();
    camera()->Dolly(1.7);

    renderer()->ResetCamera();
    const Vec3 focal = toVec(camera()->GetFocalPoint());
    // These axes and the distance are read after the second reset and before the turn, as the
    // expected position is built from them.
    const Vec3 back = unit(toVec(camera()->GetPosition()) - focal);
    const Vec3 up = toVec(camera()->GetViewUp());
    // This order gives a right-handed set: with up as y and back as z, the result is x.
    const Vec3 right = cross(up, back);
    const double distance = camera()->GetDistance();
    camera()->Azimuth(25.0);
    camera()->Elevation(15.0);
    camera()->OrthogonalizeViewUp();
    renderer()->ResetCameraClippingRange();

    const double a = radians(25.0);
    const double e = radians(15.0);
    // The earlier formula for arbitrary axes: first the turn in the plane of right and back, then
    // the lift towards up.
    const Vec3 expected =
        (right * std::sin(a) + back * std::cos(a)) * std::cos(e) + up * std::sin(e);
    expectNear(focal, image_->geometry().centre(), 1e-9);
    expectNear(toVec(camera()->GetPosition()), focal + expected * distance, 1e-6);
}

}  // namespace
}  // namespace velk::img
