/*
 * Runs an MprState against three real slice renderers and checks that the crosshair and the
 * displayed slices stay in step. Control goes both ways: applying, setting or stepping the
 * crosshair selects slices, and paging a view's stepper moves the crosshair along that view's
 * normal. The fixture collects the state's change reports in a list, which some tests clear after
 * their set-up to see just what follows. Many positions are given as voxel indices and turned into
 * world points, because the default box is tilted and anisotropic.
 */
#include "viewer/mpr/MprState.h"

#include "mpr_views_fixture.h"
#include "testsupport/ExpectNearVec3.h"

#include <gtest/gtest.h>

#include <numbers>
#include <utility>

namespace velk {
namespace {

using img::Vec3;
using test::ExpectNear;
using test::MprViews;

// 21 voxels of 0.3 mm along each world axis, centred on the origin.
img::ImageGeometry IsotropicBox() {
    // Centres run from -3 to 3 mm, so the world origin is voxel 10 on each axis with ten slices on
    // either side, and the outer faces lie at 3.15 mm.
    return img::ImageGeometry({-3, -3, -3}, img::Mat3::identity(), {0.3, 0.3, 0.3}, {21, 21, 21});
}

TEST(MprCrosshair, ApplyingSelectsTheSliceThroughThePointInEveryView) {
    MprViews views;
    // The fractions put the point between slices in each view, so selecting has to round: the
    // nearest voxel layers are 10, 31 and 5.
    const Vec3 point = views.geometry.indexToWorld({10.2, 30.7, 5.4});
    views.state.applyCrosshairPosition(point);
    EXPECT_TRUE(views.state.crosshairValid());
    for (const MprPlane plane : kMprPlanes) {
        const img::SliceNavigator& navigator = views.renderer(plane).navigator();
        EXPECT_EQ(navigator.stepper().pos(), navigator.stack()->nearestSlice(point));
        // Every slice moved from the middle, so the crosshair lies on all three.
        EXPECT_NEAR(views.renderer(plane).currentPlane().signedDistance(views.state.crosshair()),
                    0.0, 1e-9);
    }
    // Snapping to those slices moves the crosshair by 0.2, 0.3 and 0.4 voxels, that is 0.08, 0.09
    // and 0.2 mm, or about 0.23 mm in all.
    EXPECT_LT(img::norm(views.state.crosshair() - point), 0.5);
    EXPECT_EQ(views.reported,
              std::vector<MprChanges>{MprChanges(MprChange::Crosshair) | MprChange::Slices});
}

TEST(MprCrosshair, AlongTheNormalOfAViewWhoseSliceStaysThePointIsKeptExactly) {
    MprViews views;
    views.state.applyCrosshairPosition(views.geometry.indexToWorld({10, 30, 5}));
    const img::PlaneGeometry axial = views.renderer(MprPlane::Axial).currentPlane();
    const img::PlaneGeometry coronal = views.renderer(MprPlane::Coronal).currentPlane();
    // A tenth of a slice along the axial normal, four slices along the coronal one.
    const Vec3 point = views.state.crosshair() + axial.normal() * 0.05 + coronal.normal() * 1.2;
    views.state.applyCrosshairPosition(point);
    EXPECT_EQ(views.renderer(MprPlane::Axial).currentPlane(), axial);
    // Where the slice stays, the crosshair keeps its 0.05 mm offset instead of being pulled back
    // onto the slice. The 1.2 mm along the other normal are four steps of 0.3 mm, so there it ends
    // on the new slice.
    EXPECT_NEAR(img::dot(views.state.crosshair() - point, axial.normal()), 0.0, 1e-12);
    EXPECT_NEAR(
        views.renderer(MprPlane::Coronal).currentPlane().signedDistance(views.state.crosshair()),
        0.0, 1e-9);
}

// The window's stepper observers call back into the state while it selects the slices.
TEST(MprCrosshair, ObserversOfTheViewsChangeNeitherTheResultNorTheSingleReport) {
    MprViews plain;
    MprViews observed;
    // Declared after the views, so the subscriptions are destroyed before the state their
    // callbacks refer to.
    std::vector<img::Subscription> observers;
    for (const MprPlane plane : kMprPlanes) {
        // A sync that took effect here could pull the crosshair onto slices that are still the old
        // ones, and add a report of its own.
        observers.push_back(observed.renderer(plane).navigator().stepper().subscribe(
            [&] { observed.state.syncCrosshairToSlices(); }));
    }
    for (const Vec3& index : {Vec3{10.2, 30.7, 5.4}, Vec3{40.9, 3.3, 33.6}}) {
        plain.state.applyCrosshairPosition(plain.geometry.indexToWorld(index));
        observed.state.applyCrosshairPosition(observed.geometry.indexToWorld(index));
        ExpectNear(observed.state.crosshair(), plain.state.crosshair(), 1e-12);
    }
    EXPECT_EQ(observed.reported, plain.reported);
}

TEST(MprCrosshair, APointOutsideTheImageIsRefused) {
    MprViews views;
    views.state.applyCrosshairPosition(views.geometry.centre());
    const Vec3 before = views.state.crosshair();
    views.reported.clear();
    struct Case {
        Vec3 index;
        CrosshairMove outcome;
    };
    // The voxels fill half a voxel beyond the outer centres.
    for (const Case& c : {Case{{-0.6, 25, 20}, CrosshairMove::Refused},
                          Case{{59.6, 25, 20}, CrosshairMove::Refused},
                          Case{{30, -0.6, 20}, CrosshairMove::Refused},
                          Case{{30, 25, 39.6}, CrosshairMove::Refused},
                          Case{{30, 25, 40}, CrosshairMove::Refused}}) {
        EXPECT_EQ(views.state.setCrosshairPosition(views.geometry.indexToWorld(c.index)),
                  c.outcome);
        EXPECT_EQ(views.state.crosshair(), before);
    }
    EXPECT_TRUE(views.reported.empty());
    // A tenth of a voxel inside the limits of -0.5 and 39.5, so still in the image although beyond
    // the outer voxel centres.
    EXPECT_EQ(views.state.setCrosshairPosition(views.geometry.indexToWorld({-0.4, 0, 39.4})),
              CrosshairMove::Applied);
    EXPECT_EQ(views.reported.size(), 1u);
    // Without an image there is nothing to test against.
    views.state.setImageGeometry(std::nullopt);
    EXPECT_EQ(views.state.setCrosshairPosition({500, 500, 500}), CrosshairMove::Applied);
}

TEST(MprCrosshair, SteppingMovesSliceSpacingsAlongTheNormal) {
    struct Case {
        double slices;
        double mm;
    };
    for (const Case& c : {Case{1.0, 0.3}, Case{10.0, 3.0}, Case{0.1, 0.03}, Case{-1.0, -0.3}}) {
        MprViews views(IsotropicBox());
        views.state.applyCrosshairPosition({0, 0, 0});
        // The direction is read from the view, since the sign of its normal depends on the view's
        // orientation; a positive step goes along it.
        const Vec3 normal = views.renderer(MprPlane::Coronal).currentPlane().normal();
        EXPECT_EQ(views.state.stepCrosshairAlongNormal(MprPlane::Coronal, c.slices),
                  CrosshairMove::Applied);
        // The whole vector is compared, so sideways drift fails too. A step of 0.1 slices moves
        // 0.03 mm although the nearest slice stays the same.
        ExpectNear(views.state.crosshair(), normal * c.mm, 1e-12);
    }
}

TEST(MprCrosshair, SteppingPastTheLastSliceIsRefused) {
    MprViews views(IsotropicBox());
    views.state.applyCrosshairPosition({0, 0, 0});
    EXPECT_EQ(views.state.stepCrosshairAlongNormal(MprPlane::Coronal, 10), CrosshairMove::Applied);
    const Vec3 last = views.state.crosshair();
    const int slice = views.renderer(MprPlane::Coronal).navigator().stepper().pos();
    // Ten steps reached the last centre at 3 mm; one more would be 3.3 mm, past the face at 3.15
    // mm. A refused step leaves crosshair and slice as they were rather than going as far as it
    // can.
    EXPECT_EQ(views.state.stepCrosshairAlongNormal(MprPlane::Coronal, 1), CrosshairMove::Refused);
    EXPECT_EQ(views.state.crosshair(), last);
    EXPECT_EQ(views.renderer(MprPlane::Coronal).navigator().stepper().pos(), slice);
}

TEST(MprCrosshair, SteppingWithoutACrosshairOrAPlaneIsIgnored) {
    MprViews views(IsotropicBox());
    // Ignored means there is nothing to step: here in turn no crosshair, no slice geometry in the
    // view, and no view. Refused is kept for a target outside the image.
    EXPECT_EQ(views.state.stepCrosshairAlongNormal(MprPlane::Axial, 1), CrosshairMove::Ignored);
    views.state.applyCrosshairPosition({0, 0, 0});
    views.renderer(MprPlane::Axial).navigator().clearInputGeometry();
    views.renderer(MprPlane::Axial).navigator().update();
    EXPECT_EQ(views.state.stepCrosshairAlongNormal(MprPlane::Axial, 1), CrosshairMove::Ignored);
    views.state.setView(MprPlane::Sagittal, nullptr);
    EXPECT_EQ(views.state.stepCrosshairAlongNormal(MprPlane::Sagittal, 1), CrosshairMove::Ignored);
}

TEST(MprCrosshair, AViewPagingOnItsOwnTakesTheCrosshairAlongItsNormal) {
    MprViews views;
    views.state.syncCrosshairToSlices();  // nothing to follow yet
    EXPECT_FALSE(views.state.crosshairValid());
    views.state.applyCrosshairPosition(views.geometry.indexToWorld({21.3, 17.8, 12.4}));
    views.reported.clear();
    // The crosshair already lies on the three slices, so this sync has nothing to change and must
    // not report.
    views.state.syncCrosshairToSlices();
    EXPECT_TRUE(views.reported.empty());

    img::SliceRenderer& axial = views.renderer(MprPlane::Axial);
    const Vec3 before = views.state.crosshair();
    const img::Vec2 inPlane = axial.currentPlane().map(before);
    // The state follows the view's stepper itself: nobody calls back into it.
    axial.navigator().stepper().setPos(axial.navigator().stepper().pos() + 3);
    const Vec3 after = views.state.crosshair();
    EXPECT_NEAR(axial.currentPlane().signedDistance(after), 0.0, 1e-9);
    // Three axial slices of 0.5 mm make 1.5 mm along the normal, while the in-plane coordinates
    // stay put.
    EXPECT_NEAR(img::dot(after - before, axial.currentPlane().normal()), 3 * 0.5, 1e-9);
    EXPECT_NEAR(axial.currentPlane().map(after).x, inPlane.x, 1e-9);
    EXPECT_NEAR(axial.currentPlane().map(after).y, inPlane.y, 1e-9);
    EXPECT_EQ(views.reported, std::vector<MprChanges>{MprChange::Slices | MprChange::Crosshair});
}

// Near an edge of the volume, the next slice of a turned view may cross the box beside the
// crosshair: the crosshair stays in the volume rather than follow it out.
TEST(MprCrosshair, ATurnedViewPagingAtTheVolumesEdgeLeavesTheCrosshairInside) {
    // Counts the steps whose slice would take the crosshair outside. Which steps do depends on the
    // turned normals, so without the count the test could pass with the edge branch unused.
    int wouldHaveLeft = 0;
    for (const MprPlane turned : {MprPlane::Coronal, MprPlane::Sagittal}) {
        for (const int step : {-1, 1}) {
            SCOPED_TRACE(testing::Message() << MprPlaneIndex(turned) << ", step " << step);
            MprViews views(IsotropicBox());
            // A fifth of a voxel inside a vertical edge of the box.
            views.state.applyCrosshairPosition(views.geometry.indexToWorld({-0.3, -0.3, 10}));
            ASSERT_TRUE(views.state.captureMprOrthogonalBaseline());
            ASSERT_TRUE(views.state.rotateGuides(MprPlane::Axial, 45.0 * std::numbers::pi / 180));
            const Vec3 before = views.state.crosshair();
            ASSERT_TRUE(views.geometry.isInside(before));
            img::SliceNavigator& navigator = views.renderer(turned).navigator();
            navigator.stepper().setPos(navigator.stepper().pos() + step);
            const img::PlaneGeometry slice = views.renderer(turned).currentPlane();
            // The foot of the perpendicular from the old crosshair to the new slice, which is
            // where plain following would put it.
            const Vec3 followed =
                before - NormalizeVec3(slice.normal()) * slice.signedDistance(before);
            views.state.syncCrosshairToSlices();
            EXPECT_TRUE(views.geometry.isInside(views.state.crosshair()));
            if (!views.geometry.isInside(followed)) {
                ++wouldHaveLeft;
                // Here the crosshair is not moved at all, not even up to the edge, so it no longer
                // lies on the view's slice.
                EXPECT_EQ(views.state.crosshair(), before);
            } else {
                EXPECT_NEAR(slice.signedDistance(views.state.crosshair()), 0.0, 1e-9);
            }
        }
    }
    // The edge case itself came up.
    EXPECT_GT(wouldHaveLeft, 0);
}

TEST(MprCrosshair, SliceSpacingIsTheImageSpacingAlongEachNormal) {
    MprViews views;
    EXPECT_NEAR(views.state.sliceSpacingMm(MprPlane::Axial), 0.5, 1e-12);
    EXPECT_NEAR(views.state.sliceSpacingMm(MprPlane::Coronal), 0.3, 1e-12);
    EXPECT_NEAR(views.state.sliceSpacingMm(MprPlane::Sagittal), 0.4, 1e-12);
    views.state.applyCrosshairPosition(views.geometry.centre());
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Axial, 30 * std::numbers::pi / 180));
    const Vec3 coronalNormal = views.renderer(MprPlane::Coronal).currentPlane().normal();
    // Turning about the axial normal mixes the image's x and y axes in the coronal normal, so the
    // spacing falls between 0.4 and 0.3 mm.
    const double oblique = views.state.sliceSpacingMm(MprPlane::Coronal);
    EXPECT_NEAR(oblique, views.geometry.spacingAlong(coronalNormal), 1e-12);
    EXPECT_GT(oblique, 0.3);
    EXPECT_LT(oblique, 0.4);
    views.state.setImageGeometry(std::nullopt);
    // Without an image the spacing is 0, so a caller that divides by it has to check first.
    EXPECT_EQ(views.state.sliceSpacingMm(MprPlane::Axial), 0.0);
}

TEST(MprCrosshair, ViewsAreLookedUpByPlane) {
    MprViews views;
    EXPECT_EQ(views.state.view(MprPlane::Coronal), &views.renderer(MprPlane::Coronal));
    // 3 is past the three planes: looking it up gives null and setting it is ignored. The axial
    // view is checked afterwards because an index wrapped round to 0 would have replaced it.
    EXPECT_EQ(views.state.view(static_cast<MprPlane>(3)), nullptr);
    views.state.setView(static_cast<MprPlane>(3), &views.renderer(MprPlane::Coronal));
    EXPECT_EQ(views.state.view(MprPlane::Axial), &views.renderer(MprPlane::Axial));
}

TEST(MprCrosshair, TheActivePlaneIsReportedWhenItChanges) {
    MprViews views;
    EXPECT_EQ(views.state.activePlane(), MprPlane::Axial);
    views.state.setActivePlane(MprPlane::Sagittal);
    views.state.setActivePlane(MprPlane::Sagittal);
    EXPECT_EQ(views.state.activePlane(), MprPlane::Sagittal);
    EXPECT_EQ(views.reported, std::vector<MprChanges>{MprChange::ActivePlane});
}

}  // namespace
}  // namespace velk
