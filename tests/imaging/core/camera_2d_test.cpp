#include "imaging/core/Camera2D.h"

#include <gtest/gtest.h>

namespace velk::img {
namespace {

// An axial-like plane: u = +x, v = -y, 80 x 40 mm.
PlaneGeometry Plane() {
    return PlaneGeometry({-40, 20, 5}, {1, 0, 0}, {0, -1, 0}, 80, 40);
}

// Widget coordinates (logical, y down) to display (device pixels, y up) and back.
Vec2 WidgetToDisplay(const Vec2& w, double ratio, double deviceHeight) {
    return {w.x * ratio, deviceHeight - w.y * ratio};
}

TEST(Camera2D, DisplayAndWorldRoundTripAtDevicePixelRatiosOneAndTwo) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        Camera2D camera;
        camera.setViewportSize(200 * ratio, 100 * ratio);
        camera.fit(Plane());
        EXPECT_DOUBLE_EQ(camera.zoom(), 2.5 * ratio);
        // The plane's centre sits in the middle of the viewport.
        const Vec2 middle = camera.worldToDisplay({0, 0, 5}, Plane());
        EXPECT_DOUBLE_EQ(middle.x, 100 * ratio);
        EXPECT_DOUBLE_EQ(middle.y, 50 * ratio);
        // Widget (10, 10) near the top left is towards -x and anterior (-y).
        const Vec2 display = WidgetToDisplay({10, 10}, ratio, 100 * ratio);
        const Vec3 world = camera.displayToWorld(display, Plane());
        EXPECT_NEAR(world.x, -40 + 10 / 2.5, 1e-9);
        EXPECT_NEAR(world.y, -20 + 10 / 2.5, 1e-9);
        EXPECT_NEAR(world.z, 5, 1e-12);
        const Vec2 back = camera.worldToDisplay(world, Plane());
        EXPECT_NEAR(back.x, display.x, 1e-9);
        EXPECT_NEAR(back.y, display.y, 1e-9);
        EXPECT_NEAR(back.x / ratio, 10, 1e-9);
        EXPECT_NEAR((100 * ratio - back.y) / ratio, 10, 1e-9);
    }
}

TEST(Camera2D, PanMovesThePictureWithThePointer) {
    Camera2D camera;
    camera.setViewportSize(200, 100);
    camera.fit(Plane());
    const Vec3 p{3, -2, 5};
    const Vec2 before = camera.worldToDisplay(p, Plane());
    camera.pan({12, -7});
    const Vec2 after = camera.worldToDisplay(p, Plane());
    EXPECT_NEAR(after.x - before.x, 12, 1e-9);
    EXPECT_NEAR(after.y - before.y, -7, 1e-9);
}

TEST(Camera2D, ZoomKeepsThePointUnderThePointer) {
    Camera2D camera;
    camera.setViewportSize(200, 100);
    camera.fit(Plane());
    const Vec2 pointer{30, 80};
    const Vec3 under = camera.displayToWorld(pointer, Plane());
    camera.zoomAbout(3.0, pointer);
    EXPECT_DOUBLE_EQ(camera.zoom(), 7.5);
    const Vec2 still = camera.worldToDisplay(under, Plane());
    EXPECT_NEAR(still.x, pointer.x, 1e-9);
    EXPECT_NEAR(still.y, pointer.y, 1e-9);
    camera.zoomAbout(0.0, pointer);  // refused
    EXPECT_DOUBLE_EQ(camera.zoom(), 7.5);
}

// A fit holds until the camera moves: each new size shows the whole plane again, fitted
// before any size or after; a pan, a zoom or a new centre ends it.
TEST(Camera2D, AFittedCameraFitsAgainAtEachNewSizeUntilItIsMoved) {
    Camera2D camera;
    camera.fit(Plane());
    EXPECT_TRUE(camera.fitted());
    camera.setViewportSize(200, 100);
    EXPECT_DOUBLE_EQ(camera.zoom(), 2.5);
    // Narrower than before: the width, not the height, now sets the zoom.
    camera.setViewportSize(100, 200);
    EXPECT_DOUBLE_EQ(camera.zoom(), 1.25);
    EXPECT_DOUBLE_EQ(camera.centre().x, Plane().centre().x);
    const struct {
        const char* name;
        void (*move)(Camera2D&);
    } moves[] = {
        {"pan",
         [](Camera2D& c) {
             c.pan({4, 0});
         }},
        {"zoom",
         [](Camera2D& c) {
             c.zoomAbout(2.0, {50, 50});
         }},
        {"zoom set", [](Camera2D& c) { c.setZoom(3.0); }},
        {"centre set",
         [](Camera2D& c) {
             c.setCentre({1, 1});
         }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        camera.setViewportSize(100, 200);
        camera.fit(Plane());
        m.move(camera);
        EXPECT_FALSE(camera.fitted());
        const double zoom = camera.zoom();
        camera.setViewportSize(400, 400);
        EXPECT_DOUBLE_EQ(camera.zoom(), zoom);
    }
}

}  // namespace
}  // namespace velk::img
