/*
 * These tests turn the crosshair guides of one view and check what happens to the planes, cameras
 * and change reports of all three views. Each test builds its own MprViews, and zoomOffCentre
 * gives it a crosshair, a zoomed and panned camera and an empty report list. A baseline basis is
 * then captured, explicitly or by the first turn, and rotateGuides turns the two other planes in
 * the state and passes them on to the renderers. The checks compare the state's basis with the
 * planes the renderers show, and the crosshair's place on screen before and after. A turn needs a
 * crosshair, so zoomOffCentre has to come first.
 */
#include "viewer/mpr/CameraPanOffset.h"
#include "viewer/mpr/MprState.h"

#include "mpr_views_fixture.h"
#include "testsupport/ExpectNearVec3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <utility>

namespace velk {
namespace {

using img::Vec3;
using test::Distance;
using test::ExpectNear;
using test::MprViews;

// Converts degrees to radians, the unit that rotateGuides takes.
constexpr double kDegree = std::numbers::pi / 180.0;

// The sign follows the order of the axes: for x and -y the cross product is -z. Swapping the two
// would reverse the direction of every turn checked against this normal.
Vec3 Normal(const PlaneBasis& basis) {
    return NormalizeVec3(img::cross(basis.axisX, basis.axisY));
}

// At four times the fitted zoom an unchanged camera lets the crosshair jump about 20 pixels
// per degree; each view's pan has to follow the re-oriented plane.
TEST(MprRotation, FullTurnInDegreeStepsKeepsTheCrosshairOnScreenAndThePlanesOrthogonal) {
    // Each plane whose guides are turned gets fresh views, so no turn carries over from one round
    // to the next.
    for (const MprPlane own : kMprPlanes) {
        SCOPED_TRACE(MprPlaneIndex(own));
        MprViews views;
        views.zoomOffCentre(4.0);
        const Vec3 crosshair = views.state.crosshair();
        std::array<img::Vec2, 3> start;
        for (const MprPlane plane : kMprPlanes) {
            start[MprPlaneIndex(plane)] = views.screenPoint(plane);
        }
        // Captured before the first step, so that the basis after the full turn can be compared
        // with the one it started from.
        ASSERT_TRUE(views.state.captureMprOrthogonalBaseline());
        const MprPlaneBases baseline = views.state.mprBasis();

        double worstPixels = 0.0;
        for (int step = 0; step < 360; ++step) {
            ASSERT_TRUE(views.state.rotateGuides(own, kDegree));
            // What the views' stepper observers do after every change.
            views.state.syncCrosshairToSlices();
            // Compared exactly, because a turn goes about the crosshair and must not recompute it.
            // A tolerance would hide a small drift that adds up over 360 steps.
            ASSERT_EQ(views.state.crosshair(), crosshair) << step;
            // The basis kept in the state and the planes shown by the renderers are separate
            // values, so both are checked at each step. Rounding from repeated small turns could
            // bend one of them out of square.
            ASSERT_TRUE(AreMprPlanesOrthogonal(views.state.mprBasis(), 1e-6)) << step;
            ASSERT_TRUE(AreMprPlanesOrthogonal(views.liveBases(), 1e-6)) << step;
            for (const MprPlane plane : kMprPlanes) {
                const int p = MprPlaneIndex(plane);
                // The largest shift over all steps and views is kept, because after 360 degrees
                // the planes are back where they began and a check at the end alone would miss a
                // camera that strayed in between.
                worstPixels = std::max(worstPixels, Distance(views.screenPoint(plane), start[p]));
                ASSERT_NEAR(views.renderer(plane).currentPlane().signedDistance(crosshair), 0.0,
                            1e-9)
                    << step;
            }
        }
        EXPECT_LT(worstPixels, 0.5);
        for (int p = 0; p < 3; ++p) {
            // 360 steps of one degree make a whole turn, so each axis has to come back to its
            // baseline; 1e-9 leaves room for the summed rounding.
            ExpectNear(views.state.mprBasis()[p].axisX, baseline[p].axisX, 1e-9);
            ExpectNear(views.state.mprBasis()[p].axisY, baseline[p].axisY, 1e-9);
        }
    }
}

TEST(MprRotation, TenDegreesOfTheAxialGuidesTurnTheOtherPlanesAboutTheAxialNormal) {
    MprViews views;
    views.zoomOffCentre(4.0);
    ASSERT_TRUE(views.state.captureMprOrthogonalBaseline());
    EXPECT_EQ(views.reported, std::vector<MprChanges>{MprChange::Basis});
    // The capture reports a basis change of its own. Clearing the list leaves only the report of
    // the turn for the last check.
    views.reported.clear();
    const MprPlaneBases before = views.state.mprBasis();
    const img::SliceRenderer& axial = views.renderer(MprPlane::Axial);
    const auto axialStack = axial.navigator().stack();
    const int axialSlice = axial.navigator().stepper().pos();
    const img::Vec2 axialCamera = axial.camera().centre();
    const Vec3 crosshair = views.state.crosshair();
    const img::Vec2 coronalScreen = views.screenPoint(MprPlane::Coronal);
    const img::Vec2 sagittalScreen = views.screenPoint(MprPlane::Sagittal);

    // 0.1745 radians is just under 10 degrees (10 * pi / 180 = 0.174533).
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Axial, 0.1745));

    const MprPlaneBases& after = views.state.mprBasis();
    const Vec3 axialNormal = Normal(before[0]);
    for (const int p : {1, 2}) {
        // A positive increment is a negative turn about axisX x axisY of the view whose guides are
        // moved, hence -0.1745. The normal is taken from the basis before the turn.
        ExpectNear(after[p].axisX, RotateVectorAboutAxis(before[p].axisX, axialNormal, -0.1745),
                   1e-12);
        ExpectNear(after[p].axisY, RotateVectorAboutAxis(before[p].axisY, axialNormal, -0.1745),
                   1e-12);
        ExpectNear(views.renderers[p].currentPlane().u(), after[p].axisX, 1e-12);
        ExpectNear(views.renderers[p].currentPlane().v(), after[p].axisY, 1e-12);
    }
    // The view whose guides are turned keeps its own plane exactly, and with it its slice stack,
    // slice position and camera.
    EXPECT_EQ(after[0].axisX, before[0].axisX);
    EXPECT_EQ(after[0].axisY, before[0].axisY);
    EXPECT_EQ(axial.navigator().stack(), axialStack);
    EXPECT_EQ(axial.navigator().stepper().pos(), axialSlice);
    EXPECT_NEAR(axial.camera().centre().x, axialCamera.x, 1e-9);
    EXPECT_NEAR(axial.camera().centre().y, axialCamera.y, 1e-9);
    EXPECT_EQ(views.state.crosshair(), crosshair);
    EXPECT_LT(Distance(views.screenPoint(MprPlane::Coronal), coronalScreen), 1e-6);
    EXPECT_LT(Distance(views.screenPoint(MprPlane::Sagittal), sagittalScreen), 1e-6);
    // Turning the basis and re-orienting the slices arrive as one report with both flags, not as
    // two reports.
    EXPECT_EQ(views.reported,
              std::vector<MprChanges>{MprChanges(MprChange::Basis) | MprChange::Slices});
}

TEST(MprRotation, StepsThatCannotTurnChangeNothing) {
    struct Case {
        const char* name;
        bool crosshair;
        double increment;
    };
    // A magnitude of 1e-6 is still refused, while the one-degree steps elsewhere, about 0.01745,
    // do turn. The last case has an increment that is large enough but lacks the crosshair to turn
    // about.
    for (const Case& c :
         {Case{"below the threshold", true, 5e-7},
          Case{"negative below the threshold", true, -1e-6}, Case{"no crosshair", false, 0.1745}}) {
        SCOPED_TRACE(c.name);
        MprViews views;
        // The crosshair is set by zoomOffCentre, so skipping the call leaves the state without
        // one.
        if (c.crosshair) {
            views.zoomOffCentre(4.0);
        }
        const auto coronalStack = views.renderer(MprPlane::Coronal).navigator().stack();
        EXPECT_FALSE(views.state.rotateGuides(MprPlane::Axial, c.increment));
        // A refused step must not leave a captured baseline behind either.
        EXPECT_FALSE(views.state.mprBasisValid());
        EXPECT_EQ(views.renderer(MprPlane::Coronal).navigator().stack(), coronalStack);
        EXPECT_TRUE(views.reported.empty());
    }
}

TEST(MprRotation, TheFirstStepTakesTheBaselineFromTheViews) {
    MprViews views;
    views.zoomOffCentre(4.0);
    const MprPlaneBases live = views.liveBases();
    // No capture is called beforehand, so the turn has to take the baseline itself. The sagittal
    // plane keeps its axes under its own guides, which is why index 2 can be compared with the
    // live axes from before.
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Sagittal, 2 * kDegree));
    EXPECT_TRUE(views.state.mprBasisValid());
    ExpectNear(views.state.mprBasis()[2].axisX, live[2].axisX, 1e-15);
    // Capture and turn inside one call give a single report.
    EXPECT_EQ(views.reported.size(), 1u);
}

TEST(MprRotation, NoBaselineFromViewsThatAreNotOrthogonal) {
    MprViews views;
    views.zoomOffCentre(4.0);
    img::SliceNavigator& coronal = views.renderer(MprPlane::Coronal).navigator();
    // Only the coronal view is re-oriented. Its second axis leans about 5.7 degrees from z (atan
    // 0.1) while the other two views stay as they were, so the three planes are no longer square
    // to each other.
    coronal.reorientSlices(views.state.crosshair(), {1, 0, 0}, {0, 0.1, 1});
    EXPECT_FALSE(views.state.captureMprOrthogonalBaseline());
    // The turn tries to capture a baseline, fails in the same way and leaves no stored axes.
    EXPECT_FALSE(views.state.rotateGuides(MprPlane::Axial, kDegree));
    EXPECT_FALSE(views.state.storedPlaneAxes(MprPlane::Axial));
}

// A reading position brings its basis back and re-orients all three views to it.
TEST(MprRotation, ARestoredBasisReorientsEveryViewThroughTheCrosshair) {
    MprViews source;
    source.zoomOffCentre(4.0);
    ASSERT_TRUE(source.state.rotateGuides(MprPlane::Axial, 20 * kDegree));
    // The first turn moves the coronal and sagittal planes, the second the axial and sagittal
    // ones, so no plane of the stored basis is left in its starting position.
    ASSERT_TRUE(source.state.rotateGuides(MprPlane::Coronal, -35 * kDegree));
    const MprPlaneBases stored = source.state.mprBasis();

    MprViews views;
    views.zoomOffCentre(4.0);
    std::array<img::Vec2, 3> screen;
    for (const MprPlane plane : kMprPlanes) {
        screen[MprPlaneIndex(plane)] = views.screenPoint(plane);
    }
    // Restoring only stores the basis and reports Basis; the views move in applyMprRotation, which
    // reports Slices. Hence two reports in this order at the end.
    ASSERT_TRUE(views.state.restoreMprBasis(stored));
    ASSERT_TRUE(views.state.applyMprRotation());
    for (const MprPlane plane : kMprPlanes) {
        const int p = MprPlaneIndex(plane);
        ExpectNear(views.renderers[p].currentPlane().u(), stored[p].axisX, 1e-12);
        ExpectNear(views.renderers[p].currentPlane().v(), stored[p].axisY, 1e-12);
        EXPECT_LT(Distance(views.screenPoint(plane), screen[p]), 1e-6);
        ASSERT_TRUE(views.state.storedPlaneAxes(plane));
        EXPECT_EQ(views.state.storedPlaneAxes(plane)->axisX, stored[p].axisX);
    }
    EXPECT_EQ(views.reported, (std::vector<MprChanges>{MprChange::Basis, MprChange::Slices}));
}

TEST(MprRotation, ABasisThatIsNotOrthogonalIsNotRestored) {
    MprViews views;
    views.zoomOffCentre(4.0);
    MprPlaneBases tilted = views.liveBases();
    // The extra 0.1 in y and z swings the coronal plane out of square with the other two, whose
    // axes are unchanged.
    tilted[1] = OrthonormalBasis(tilted[1].axisX, tilted[1].axisY + Vec3{0, 0.1, 0.1});
    const MprPlaneBases zero{};
    for (const MprPlaneBases& bad : {tilted, zero}) {
        EXPECT_FALSE(views.state.restoreMprBasis(bad));
        EXPECT_FALSE(views.state.mprBasisValid());
    }
    EXPECT_TRUE(views.reported.empty());
}

TEST(MprRotation, ApplyingNeedsABasisACrosshairAndAllThreeViews) {
    MprViews views;
    EXPECT_FALSE(views.state.applyMprRotation());  // neither basis nor crosshair
    views.zoomOffCentre(4.0);
    EXPECT_FALSE(views.state.applyMprRotation());  // no basis yet
    ASSERT_TRUE(views.state.captureMprOrthogonalBaseline());
    // Passing null detaches the view from the state. The re-orientation then has no third view and
    // is refused as a whole, so the coronal stack stays as it was too.
    views.state.setView(MprPlane::Sagittal, nullptr);
    const auto coronalStack = views.renderer(MprPlane::Coronal).navigator().stack();
    views.reported.clear();
    EXPECT_FALSE(views.state.applyMprRotation());
    EXPECT_TRUE(views.state.rotateGuides(MprPlane::Axial, kDegree));  // the basis still turns
    EXPECT_EQ(views.renderer(MprPlane::Coronal).navigator().stack(), coronalStack);
    EXPECT_EQ(views.reported, std::vector<MprChanges>{MprChange::Basis});
}

TEST(MprRotation, TheViewerResetForgetsTheBasisAndTheCrosshair) {
    MprViews views;
    views.zoomOffCentre(4.0);
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Axial, kDegree));
    views.reported.clear();
    views.state.resetViewerState();
    EXPECT_FALSE(views.state.mprBasisValid());
    EXPECT_FALSE(views.state.crosshairValid());
    EXPECT_FALSE(views.state.storedPlaneAxes(MprPlane::Coronal));
    // The views are still attached and could give a baseline, but without a crosshair there is
    // nothing to turn about.
    EXPECT_FALSE(views.state.rotateGuides(MprPlane::Axial, kDegree));
    EXPECT_EQ(views.reported,
              std::vector<MprChanges>{MprChanges(MprChange::Crosshair) | MprChange::Basis});
}

// The views' stepper observers call back while the state re-orients the views; the crosshair
// must not be dragged onto a half-turned plane, and the users hear of it once.
TEST(MprRotation, ObserversOfTheViewsSeeTheRotationAsOneChange) {
    MprViews views;
    views.zoomOffCentre(4.0);
    std::vector<bool> guardSeen;
    std::vector<img::Subscription> observers;
    for (const MprPlane plane : kMprPlanes) {
        // The subscriptions are held in a vector declared after the views and the flag list, so
        // they are destroyed before anything their callbacks refer to.
        observers.push_back(views.renderer(plane).navigator().stepper().subscribe([&] {
            guardSeen.push_back(views.state.applyingMprRotation());
            views.state.syncCrosshairToSlices();
        }));
    }
    const Vec3 crosshair = views.state.crosshair();
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Coronal, 30 * kDegree));
    // Without a callback the count of false flags below would be zero for no reason, so at least
    // one call is required first.
    EXPECT_FALSE(guardSeen.empty());
    EXPECT_EQ(std::count(guardSeen.begin(), guardSeen.end(), false), 0);
    EXPECT_FALSE(views.state.applyingMprRotation());
    EXPECT_EQ(views.state.crosshair(), crosshair);
    EXPECT_EQ(views.reported,
              std::vector<MprChanges>{MprChanges(MprChange::Basis) | MprChange::Slices});
}

TEST(CameraPanOffset, NeedsAViewWithAPlane) {
    const CameraPanOffset none = CaptureCameraPanOffset({1, 2, 3}, nullptr);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.renderer, nullptr);

    img::SliceRenderer empty;  // no input, so no plane
    empty.camera().setCentre({4, 5});
    const CameraPanOffset planeless = CaptureCameraPanOffset({1, 2, 3}, &empty);
    EXPECT_FALSE(planeless.valid);
    EXPECT_EQ(planeless.renderer, &empty);
    RestoreCameraPanOffset({7, 8, 9}, {&empty, 10, 10, false});
    // Even an offset marked valid must leave the camera at (4, 5) when its renderer has no plane
    // to project the point onto.
    RestoreCameraPanOffset({7, 8, 9}, {&empty, 10, 10, true});
    EXPECT_EQ(empty.camera().centre(), (img::Vec2{4, 5}));
}

}  // namespace
}  // namespace velk
