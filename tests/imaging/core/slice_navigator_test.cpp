/*
 * Checks the stepper, which holds a clamped slice position, and the navigator, which ties it to a
 * stack of planes through a volume. The input geometry and view direction must be set before
 * update builds the stack; until then there is no current plane. Picking a point moves the
 * stepper, and its observers then read the matching plane from the navigator.
 */
#include "imaging/core/SliceNavigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::img {
namespace {

// 4 x 5 x 6 voxels, spacing 0.5 x 0.25 x 2, origin at (0,0,0).
ImageGeometry Box() {
    // Each axis has its own count and spacing, so the number of slices tells which axis a view
    // runs along.
    return ImageGeometry({0, 0, 0}, Mat3::identity(), {0.5, 0.25, 2.0}, {4, 5, 6});
}

TEST(Stepper, ClampsAndNotifiesObserversInOrderAfterEachChange) {
    Stepper stepper;
    std::vector<std::string> calls;
    const Subscription first =
        stepper.subscribe([&] { calls.push_back("first " + std::to_string(stepper.pos())); });
    Subscription second = stepper.subscribe([&] { calls.push_back("second"); });
    // Changing the step count notifies even though the position stays at 0.
    stepper.setSteps(10);
    // Clamped to 9 before the observers run, as the position logged by the first one shows.
    stepper.setPos(12);
    stepper.setPos(9);  // unchanged: no call
    second.reset();
    stepper.setPos(-3);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"first 0", "second", "first 9", "second", "first 0"}));
    stepper.setSteps(0);
    EXPECT_EQ(stepper.pos(), 0);
    EXPECT_EQ(stepper.steps(), 0);
}

TEST(SliceNavigator, UpdateBuildsTheStackAndShowsTheMiddleSlice) {
    SliceNavigator nav;
    EXPECT_FALSE(nav.currentPlane());
    nav.selectSliceByPoint({0, 0, 0});  // no stack yet: nothing happens
    nav.setInputGeometry(Box());
    nav.setViewDirection(ViewDirection::Coronal);
    nav.update();
    EXPECT_EQ(nav.stepper().steps(), 5);
    // The middle of five slices, 5 / 2 rounded down.
    EXPECT_EQ(nav.stepper().pos(), 2);
    EXPECT_NEAR(nav.currentPlane()->normal().y, -1.0, 1e-12);
}

TEST(SliceNavigator, SelectSliceByPointRoundsAndClamps) {
    SliceNavigator nav;
    nav.setInputGeometry(Box());
    nav.setViewDirection(ViewDirection::Axial);  // n = -z, slice 0 at z = 10
    nav.update();
    struct Case {
        double z;
        int slice;
    };
    // The slice is (10 - z) / 2, rounded: 9.1 gives 0.45 and slice 0, 8.9 gives 0.55 and slice 1.
    // The half at 7.0 goes up to 2. Points outside the volume land on the first or last slice.
    for (const Case c : {Case{10.0, 0}, Case{9.1, 0}, Case{8.9, 1}, Case{7.1, 1}, Case{7.0, 2},
                         Case{0.0, 5}, Case{-40.0, 5}, Case{30.0, 0}}) {
        nav.selectSliceByPoint({1, 1, c.z});
        EXPECT_EQ(nav.stepper().pos(), c.slice) << c.z;
    }
}

TEST(SliceNavigator, ObserversReadTheNewPlaneInsideTheChange) {
    SliceNavigator nav;
    nav.setInputGeometry(Box());
    nav.setViewDirection(ViewDirection::Sagittal);
    nav.update();
    std::vector<double> seen;
    // Subscribed after update, so the changes made while building the stack are not recorded.
    const Subscription subscription = nav.stepper().subscribe([&] {
        seen.push_back(nav.currentPlane()->signedDistance({0, 0, 0}));
    });
    nav.selectSliceByPoint({0.5, 0, 0});
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0], -0.5, 1e-12);  // the plane now lies at x = 0.5
}

TEST(SliceNavigator, ReorientSlicesPutsTheCentreOnTheCurrentSlice) {
    SliceNavigator nav;
    nav.setInputGeometry(Box());
    nav.setViewDirection(ViewDirection::Axial);
    nav.update();
    // This point lies between voxel centres on every axis, so the new stack has to be placed to
    // pass through it.
    const Vec3 centre{0.7, 0.4, 4.3};
    nav.reorientSlices(centre, unit({1, 0, 1}), {0, 1, 0});
    EXPECT_NEAR(nav.currentPlane()->signedDistance(centre), 0.0, 1e-9);
    // A tilted stack can have another number of slices, so the stepper must take over the new
    // count.
    EXPECT_EQ(nav.stepper().steps(), nav.stack()->count());
}

}  // namespace
}  // namespace velk::img
