/*
 * Drives three linked slice views through mouse drags and direct coordinator calls and checks
 * which camera changes are shared. Pan and zoom reach all three views, while paging through slices
 * stays in the view that was dragged. Most tests note a world point or camera state first, make
 * the move, then ask where the point now appears or how the camera has changed. Views that were
 * never linked, views that have been deleted, and the return to the fitted cameras are covered as
 * well.
 */
#include "imaging/views/SchemeTool.h"
#include "view_fixtures.h"
#include "viewer/mpr/ViewCoordinator.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace velk {
namespace {

using img::InteractionScheme;
using img::SliceView;
using img::Vec2;
using img::Vec3;
using img::test::ThreeViews;

// The three MPR views linked by one coordinator, each with the same interaction scheme.
struct LinkedViews : ThreeViews {
    LinkedViews() {
        coordinator.setViews(view(0), view(1), view(2));
        setScheme(InteractionScheme::Base);
    }
    // Puts a new tool in the scheme layer of each view, replacing the one there. All of them get
    // the same coordinator, which is how a drag in one view reaches the others.
    void setScheme(InteractionScheme scheme) {
        for (int v = 0; v < 3; ++v) {
            widgets[v]->toolStack().setTool(
                img::ToolLayer::Scheme,
                std::make_shared<img::SchemeTool>(scheme, *view(v), coordinator, levelWindows));
        }
    }

    ViewCoordinator coordinator;
};

// A drag from (50, 50) to (62, 43) is 12 right and 7 up, so the world point under (40, 50) must
// show up at (52, 43) in every view, not just the dragged one.
TEST(ViewCoordinator, PanIsSharedByTheThreeViews) {
    for (InteractionScheme scheme : {InteractionScheme::Base, InteractionScheme::Pan}) {
        LinkedViews f;
        f.setScheme(scheme);
        // The pan scheme moves panning to the left button; the base scheme has it on the middle
        // one.
        const Qt::MouseButton button =
            scheme == InteractionScheme::Pan ? Qt::LeftButton : Qt::MiddleButton;
        const QPointF probe(40, 50);
        std::array<Vec3, 3> under;
        for (int v = 0; v < 3; ++v) {
            // Taken before the drag: these are the points whose movement is measured afterwards.
            under[v] = f.view(v)->widgetToWorld(probe);
        }
        f.drag(f.widgets[1], button, {50, 50}, {62, 43});
        for (int v = 0; v < 3; ++v) {
            const QPointF moved = f.view(v)->worldToWidget(under[v]);
            EXPECT_NEAR(moved.x(), probe.x() + 12, 1e-9) << "view " << v;
            EXPECT_NEAR(moved.y(), probe.y() - 7, 1e-9) << "view " << v;
        }
    }
}

// What is drawn over the pictures at world points (the guides) must follow every camera move.
TEST(ViewCoordinator, EveryPanAndZoomIsToldOnceTheCamerasHaveMoved) {
    LinkedViews f;
    const QPointF probe(40, 50);
    const Vec3 under = f.view(0)->widgetToWorld(probe);
    std::vector<QPointF> seen;
    // The listener converts the point at the moment it is called. Were it called before view 0 had
    // moved, the last entry would hold an old position and the checks below would fail.
    f.coordinator.setCamerasMovedListener([&] { seen.push_back(f.view(0)->worldToWidget(under)); });
    f.drag(f.widgets[1], Qt::MiddleButton, {50, 50}, {62, 43});
    // Stops the test here when the listener was never called, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back().x(), probe.x() + 12, 1e-9);
    EXPECT_NEAR(seen.back().y(), probe.y() - 7, 1e-9);
    const std::size_t afterPan = seen.size();
    // Dragged in view 2 but watched in view 0, so the listener must also report a zoom that
    // arrives through the link.
    f.drag(f.widgets[2], Qt::RightButton, {30, 70}, {30, 20}, 5);
    EXPECT_GT(seen.size(), afterPan);
    // Exact equality: nothing may move the camera of view 0 after the last call.
    EXPECT_EQ(seen.back(), f.view(0)->worldToWidget(under));
}

TEST(ViewCoordinator, ZoomKeepsThePressPointAndIsSharedWhileScrollStaysInItsView) {
    LinkedViews f;
    const QPoint press(30, 70);
    // The world point under the press, which the zoom has to leave where it is on screen.
    const Vec3 fixed = f.view(2)->widgetToWorld(press);
    std::array<double, 3> zoom;
    std::array<Vec2, 3> centre;
    for (int v = 0; v < 3; ++v) {
        zoom[v] = f.view(v)->renderer().camera().zoom();
        centre[v] = f.view(v)->renderer().camera().centre();
    }
    // Right drag 100 pixels up: twice the zoom.
    f.drag(f.widgets[2], Qt::RightButton, press, press - QPoint(0, 100), 5);
    const QPointF still = f.view(2)->worldToWidget(fixed);
    EXPECT_NEAR(still.x(), press.x(), 1e-9);
    EXPECT_NEAR(still.y(), press.y(), 1e-9);
    for (int v = 0; v < 3; ++v) {
        EXPECT_NEAR(f.view(v)->renderer().camera().zoom(), 2 * zoom[v], 1e-9) << "view " << v;
    }
    // The other two views zoom about their own middles, so their centres stay as they were. Only
    // the dragged view may shift its centre to hold the press point.
    EXPECT_EQ(f.view(0)->renderer().camera().centre(), centre[0]);
    EXPECT_EQ(f.view(1)->renderer().camera().centre(), centre[1]);

    // A left drag of 4 pixels up with the scroll scheme pages two slices, in its own view.
    f.setScheme(InteractionScheme::Scroll);
    // Positions are read after the zoom and just before the drag, so the difference comes from the
    // paging alone.
    std::array<int, 3> pos;
    for (int v = 0; v < 3; ++v) {
        pos[v] = f.navigator(v).stepper().pos();
    }
    f.drag(f.widgets[2], Qt::LeftButton, {60, 60}, {60, 56});
    EXPECT_EQ(f.navigator(2).stepper().pos(), pos[2] + 2);
    EXPECT_EQ(f.navigator(0).stepper().pos(), pos[0]);
    EXPECT_EQ(f.navigator(1).stepper().pos(), pos[1]);

    // The zoom scheme zooms with the left button.
    f.setScheme(InteractionScheme::Zoom);
    // 100 pixels down halves the zoom, undoing the doubling from the right drag above: 2 * zoom[0]
    // / 2 is zoom[0] again.
    f.drag(f.widgets[0], Qt::LeftButton, {60, 60}, {60, 160});
    EXPECT_NEAR(f.view(0)->renderer().camera().zoom(), zoom[0], 1e-9);
}

TEST(ViewCoordinator, EachViewPansInItsOwnDevicePixelsAndZoomsAboutItsMiddle) {
    LinkedViews f;
    // Device pixels per widget pixel. The coordinator's pan and zoom work in device pixels, unlike
    // the drags, which are given in widget pixels.
    const double r = f.view(0)->displayRatio();
    std::array<Vec2, 3> centre;
    std::array<double, 3> zoom;
    for (int v = 0; v < 3; ++v) {
        centre[v] = f.view(v)->renderer().camera().centre();
        zoom[v] = f.view(v)->renderer().camera().zoom();
    }
    // 10 device pixels right and 4 up in the sagittal view.
    f.coordinator.pan(*f.view(2), {10, 4});
    for (int v = 0; v < 3; ++v) {
        const img::Camera2D& camera = f.view(v)->renderer().camera();
        // Moving the picture right moves the camera's centre left, by the pixels divided by the
        // view's own zoom. At zoom 2, 10 pixels are 5 world units; at zoom 4 they are 2.5.
        EXPECT_NEAR(camera.centre().x, centre[v].x - 10 / zoom[v], 1e-9) << "view " << v;
        EXPECT_NEAR(camera.centre().y, centre[v].y - 4 / zoom[v], 1e-9) << "view " << v;
    }

    // A point away from the middle, so that zooming about the middle by mistake in view 0 would
    // shift it and be noticed.
    const Vec2 about{20 * r, 30 * r};
    const Vec3 underAbout = f.view(0)->renderer().displayToWorld(about);
    std::array<Vec3, 3> middle;
    for (int v = 0; v < 3; ++v) {
        const img::Camera2D& camera = f.view(v)->renderer().camera();
        // Half the viewport each way is the middle in display coordinates. Its world point is kept
        // for the two views that are not zoomed directly.
        middle[v] = f.view(v)->renderer().displayToWorld(
            {camera.viewportWidth() / 2, camera.viewportHeight() / 2});
    }
    f.coordinator.zoom(*f.view(0), 3.0, about);
    const Vec2 stillAbout = f.view(0)->renderer().worldToDisplay(underAbout);
    EXPECT_NEAR(stillAbout.x, about.x, 1e-9);
    EXPECT_NEAR(stillAbout.y, about.y, 1e-9);
    // Starts at 1 because view 0 zooms about the given point, while the others take the factor but
    // keep their middles.
    for (int v = 1; v < 3; ++v) {
        const img::Camera2D& camera = f.view(v)->renderer().camera();
        EXPECT_NEAR(camera.zoom(), 3 * zoom[v], 1e-9);
        const Vec2 stillMiddle = f.view(v)->renderer().worldToDisplay(middle[v]);
        EXPECT_NEAR(stillMiddle.x, camera.viewportWidth() / 2, 1e-9) << "view " << v;
        EXPECT_NEAR(stillMiddle.y, camera.viewportHeight() / 2, 1e-9) << "view " << v;
    }
}

TEST(ViewCoordinator, AViewOutsideTheThreeMovesAloneAndAViewThatWentAwayDropsOut) {
    LinkedViews f;
    // Never passed to setViews, so the coordinator does not count it among its three.
    SliceView outsider(&f.host);
    outsider.setGeometry(0, 0, 50, 40);
    // A widget that has not been shown gets no resize event from Qt yet, so the camera is told its
    // size directly.
    outsider.renderer().camera().setViewportSize(50, 40);
    const Vec2 linkedCentre = f.view(0)->renderer().camera().centre();
    const Vec2 outsiderCentre = outsider.renderer().camera().centre();
    f.coordinator.pan(outsider, {5, 0});
    f.coordinator.zoom(outsider, 2.0, {0, 0});
    EXPECT_EQ(f.view(0)->renderer().camera().centre(), linkedCentre);
    EXPECT_NE(outsider.renderer().camera().centre(), outsiderCentre);
    // The factor is applied to the outsider's own camera, which starts at zoom 1.
    EXPECT_EQ(outsider.renderer().camera().zoom(), 2.0);

    // Deletes a linked view while the coordinator still has it set. The calls that follow must
    // skip it rather than reach a destroyed object.
    delete f.widgets[2];
    f.widgets[2] = nullptr;
    const double zoom = f.view(1)->renderer().camera().zoom();
    f.coordinator.zoom(*f.view(0), 2.0, {0, 0});
    // Resets the first doubling. Without a working fit the two zooms would multiply to 4 times the
    // starting value, not the 2 times expected below.
    f.coordinator.fitAll();
    f.coordinator.zoom(*f.view(0), 2.0, {0, 0});
    EXPECT_NEAR(f.view(1)->renderer().camera().zoom(), 2 * zoom, 1e-9);
}

TEST(ViewCoordinator, FitAllFitsEachCameraToItsPlaneAgain) {
    LinkedViews f;
    std::array<Vec2, 3> centre;
    std::array<double, 3> zoom;
    for (int v = 0; v < 3; ++v) {
        centre[v] = f.view(v)->renderer().camera().centre();
        zoom[v] = f.view(v)->renderer().camera().zoom();
    }
    f.drag(f.widgets[0], Qt::MiddleButton, {50, 50}, {70, 40});
    f.drag(f.widgets[1], Qt::RightButton, {50, 50}, {50, 20});
    // View 2 was not dragged, so its changed zoom came through the link. This also proves there is
    // something for fitAll to undo.
    ASSERT_NE(f.view(2)->renderer().camera().zoom(), zoom[2]);

    f.coordinator.fitAll();
    for (int v = 0; v < 3; ++v) {
        const img::Camera2D& camera = f.view(v)->renderer().camera();
        EXPECT_NEAR(camera.zoom(), zoom[v], 1e-12) << "view " << v;
        EXPECT_NEAR(camera.centre().x, centre[v].x, 1e-12) << "view " << v;
        EXPECT_NEAR(camera.centre().y, centre[v].y, 1e-12) << "view " << v;
    }
}

}  // namespace
}  // namespace velk
