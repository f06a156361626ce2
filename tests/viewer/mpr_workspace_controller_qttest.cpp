/*
 * Builds the MPR controllers over three real views of a small volume and checks that a user
 * gesture runs through the whole chain once. Gestures are made by calling an overlay tool's
 * callback or a controller method instead of sending mouse events; they change MprState, whose
 * announcement refreshes the overlays and brings the rail and header controls up to date. The
 * first test counts announcements, refreshes and re-entries for each gesture, and the second
 * follows a slab switched on and off by its handle. Both need the workspace set up and shown
 * before they take their starting values.
 */
#include "imaging/core/DataStorage.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "overlay_views_fixture.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/display/ThickSlabControl.h"
#include "viewer/display/ThickSlabController.h"
#include "viewer/mpr/MprState.h"
#include "viewer/mpr/MprWorkspaceController.h"
#include "viewer/mpr/ViewCoordinator.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ViewingState.h"
#include "viewer/viewports/ViewportSet.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace velk::test {
namespace {

// The MPR workspace's controllers over real views of a small volume, without a window: the
// states, the views with their overlays, the rail and the header's controls.
struct Workspace {
    Workspace() {
        // The order matters: the cameras need the render windows of the viewports, and the
        // controllers are given viewports, cameras and controls, so each part must exist before it
        // is passed on.
        viewports = std::make_unique<ViewportSet>(host, rendering, false, [](MprPlane) {});
        for (const MprPlane plane : kMprPlanes) {
            viewports->view(plane).setGeometry(MprPlaneIndex(plane) * 300, 0, 300, 240);
        }
        cameras.setViews(viewports->view(MprPlane::Axial).renderWindow(),
                         viewports->view(MprPlane::Coronal).renderWindow(),
                         viewports->view(MprPlane::Sagittal).renderWindow());
        mprWorkspace = std::make_unique<MprWorkspaceController>(mpr, viewing, study, storage,
                                                                rendering, *viewports, cameras,
                                                                header, rail.controls(), status);
        thickSlab = std::make_unique<ThickSlabController>(mpr, viewing, rail.controls(),
                                                          *header.orientationBadge(), status);
        const img::ImagePtr image = OverlayVolume();
        study.imageNode = std::make_shared<img::DataNode>("volume");
        study.imageNode->setImage(image);
        storage.add(study.imageNode);
        for (const MprPlane plane : kMprPlanes) {
            // The navigators get the image's geometry and are updated before the views are
            // initialised, so there are slices to select when the crosshair is centred.
            img::SliceNavigator& navigator = viewports->view(plane).sliceNavigationController();
            navigator.setInputGeometry(image->geometry());
            navigator.update();
        }
        mpr.setImageGeometry(image->geometry());
        host.resize(900, 240);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        viewing.setViewMode(ViewMode::Mpr);
        rendering.initializeViews(image->geometry(), true);
        // Gives the state a crosshair before a test starts: the drags begin at the overlay's
        // centre, and stepping without a crosshair is ignored.
        mprWorkspace->centreCrosshair();
        OverlayViews::settle();
    }

    MprGuideOverlay& overlay(MprPlane plane) const { return mprWorkspace->guideOverlay(plane); }
    std::array<int, 3> refreshCounts() const {
        return {overlay(MprPlane::Axial).modelRefreshCount(),
                overlay(MprPlane::Coronal).modelRefreshCount(),
                overlay(MprPlane::Sagittal).modelRefreshCount()};
    }

    // Members are destroyed in reverse order, so the controllers at the end go before the views,
    // states and storage they were given.
    img::DataStorage storage;
    img::RenderingManager rendering{storage};
    ViewCoordinator cameras;
    MprState mpr;
    ViewingState viewing;
    OpenStudy study;
    // Declared before the widgets that get it as parent: they are destroyed first and drop out of
    // its child list, whereas a host destroyed earlier would delete members it does not own.
    QWidget host;
    ToolRail rail{&host};
    StudyControlsGroup header{&host};
    QLabel status{&host};
    std::unique_ptr<ViewportSet> viewports;
    std::unique_ptr<MprWorkspaceController> mprWorkspace;
    std::unique_ptr<ThickSlabController> thickSlab;
};

// One step of each gesture the overlays report: the state announces it once, every overlay
// refreshes once from that announcement, and nobody calls back into the state meanwhile.
TEST(MprWorkspaceController, EachGestureStepRefreshesEveryOverlayOnceWithoutReentering) {
    struct Gesture {
        std::string name;
        std::function<void(Workspace&)> step;
    };
    const Gesture gestures[] = {
        {"crossing drag",
         [](Workspace& w) {
             // The centre is read from the model when the step runs, so the drag starts at the
             // drawn crossing and the offset alone makes the movement.
             const QPointF centre = w.overlay(MprPlane::Axial).model().centre;
             w.overlay(MprPlane::Axial).tool().centreDragCallback(centre + QPointF(12, -7));
         }},
        {"guide drag in another view",
         [](Workspace& w) {
             const QPointF centre = w.overlay(MprPlane::Coronal).model().centre;
             w.overlay(MprPlane::Coronal)
                 .tool()
                 .lineDragCallback(GuideHoverAxis::GuideA, centre, centre + QPointF(0, 9));
         }},
        {"wheel", [](Workspace& w) { w.overlay(MprPlane::Sagittal).tool().wheelCallback(2, {}); }},
        {"slab handle drag",
         [](Workspace& w) {
             w.overlay(MprPlane::Coronal).tool().slabCallback(GuideHoverAxis::GuideA, 14.0);
         }},
        {"slice step", [](Workspace& w) { w.mprWorkspace->stepActivePlaneSlice(1); }},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        // A new workspace for each gesture, so a slab switched on or a crosshair moved by one does
        // not affect the next.
        Workspace w;
        const img::Vec3 before = w.mpr.crosshair();
        const int slabBefore = w.mpr.slabHalfSlices(MprPlane::Axial);
        int announcements = 0;
        // Subscribed after construction, so announcements made during set-up are not counted.
        const img::Subscription counting = w.mpr.subscribe([&](MprChanges) { ++announcements; });
        const std::array<int, 3> counts = w.refreshCounts();

        gesture.step(w);

        EXPECT_EQ(announcements, 1);
        const std::array<int, 3> after = w.refreshCounts();
        // Exactly one more: no increase means an overlay missed the change, and two mean it was
        // refreshed twice for one step.
        for (int p = 0; p < 3; ++p) EXPECT_EQ(after[p], counts[p] + 1) << "overlay " << p;
        EXPECT_EQ(w.mpr.reentries(), 0);
        // The gesture did something, so that the counts above mean something.
        EXPECT_TRUE(w.mpr.crosshair() != before || w.mpr.slabEnabled() ||
                    w.mpr.slabHalfSlices(MprPlane::Axial) != slabBefore);
    }
}

// A slab handle dragged out switches the slab on, and back in switches it off: the rail's
// switch, method and thickness and the header's label show it at once, as if the switch had
// been clicked.
TEST(MprWorkspaceController, ASlabHandleDragThatSwitchesTheSlabShowsItInTheControls) {
    Workspace w;
    const ToolRailControls& rail = w.rail.controls();
    ASSERT_FALSE(w.mpr.slabEnabled());
    ASSERT_FALSE(rail.thickSlab->isChecked());

    w.overlay(MprPlane::Coronal).tool().slabCallback(GuideHoverAxis::GuideA, 14.0);
    ASSERT_TRUE(w.mpr.slabEnabled());
    // Taken from the state rather than written as a number, so the controls have to agree with the
    // state whatever thickness the drag to 14.0 gives.
    const int count = SlabSliceCount(w.mpr.slabHalfSlices(w.mpr.activePlane()));
    // The test runs no event loop between the drag and these checks, so the controls must change
    // within the callback.
    EXPECT_TRUE(rail.thickSlab->isChecked());
    EXPECT_TRUE(rail.slabMethod->isEnabled());
    EXPECT_TRUE(rail.slabThickness->isEnabled());
    EXPECT_EQ(rail.slabThickness->value(), count);
    EXPECT_EQ(w.header.orientationBadge()->text(),
              QStringLiteral("Thick slab: %1 slices").arg(count));

    w.overlay(MprPlane::Coronal).tool().slabCallback(GuideHoverAxis::GuideA, 0.2);
    ASSERT_FALSE(w.mpr.slabEnabled());
    // A click toggles the switch, so if it stayed checked here the next click would uncheck it and
    // leave the slab off.
    EXPECT_FALSE(rail.thickSlab->isChecked());
    EXPECT_FALSE(rail.slabMethod->isEnabled());
    EXPECT_FALSE(rail.slabThickness->isEnabled());
    EXPECT_EQ(w.header.orientationBadge()->text(), QStringLiteral("Single slice"));

    // The next click on the switch turns the slab on again rather than seeming to do nothing.
    rail.thickSlab->click();
    EXPECT_TRUE(w.mpr.slabEnabled());
    EXPECT_TRUE(rail.thickSlab->isChecked());
}

}  // namespace
}  // namespace velk::test
