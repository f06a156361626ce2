#include "overlay_views_fixture.h"
#include "viewer/mpr/GuideDragActions.h"
#include "viewer/mpr/PlaneVectorGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

using img::Vec3;

constexpr MprPlane kAxial = MprPlane::Axial;
constexpr MprPlane kCoronal = MprPlane::Coronal;

// The overlay views with the callbacks that move the crosshair, each refused move flashing the
// view it came from.
struct WiredViews : test::OverlayViews {
    explicit WiredViews(ToolMode mode) {
        setToolMode(mode);
        for (const MprPlane plane : kMprPlanes) {
            GuideOverlayTool& t = tool(plane);
            MprGuideOverlay& own = overlay(plane);
            const img::SliceView& source = *view(plane);
            const auto flashWhenRefused = [&own](CrosshairMove move) {
                if (move == CrosshairMove::Refused) own.flash();
            };
            const auto [a, b] = GuidePlanesOf(plane);
            t.centreDragCallback = [this, &source](const QPointF& position) {
                MoveCrosshairFromCentreDrag(state, source, position);
            };
            t.lineDragCallback = [this, &source, flashWhenRefused, plane, a = a, b = b](
                                     GuideHoverAxis axis, const QPointF& from, const QPointF& to) {
                state.setActivePlane(plane);
                flashWhenRefused(MoveCrosshairFromDrag(
                    state, axis == GuideHoverAxis::GuideA ? a : b, source, from, to));
            };
            t.wheelCallback = [this, flashWhenRefused, plane](double notches,
                                                              Qt::KeyboardModifiers modifiers) {
                flashWhenRefused(ScrollPlaneByWheel(state, plane, notches, modifiers));
            };
        }
    }
    int slice(MprPlane plane) const { return view(plane)->renderer().navigator().stepper().pos(); }
};

// The box of OverlayVolume: -12.3 to 11.7 in x, -12.375 to 11.625 in y, -12.5 to 11.5 in z.
constexpr double kMinX = -12.3, kMaxX = 11.7, kMinY = -12.375, kMaxY = 11.625;

TEST(GuideDragActions, DraggingTheCrossingFarOutStopsTheCrosshairAtTheVolumesBorder) {
    WiredViews f(ToolMode::Crosshair);
    // Zoomed out, so that the view's corners lie outside the volume.
    img::Camera2D& camera = f.view(kAxial)->renderer().camera();
    camera.zoomAbout(0.5, {camera.viewportWidth() / 2, camera.viewportHeight() / 2});
    f.refresh();
    const int axialSlice = f.slice(kAxial);
    const Vec3 start = f.state.crosshair();
    // Far right of the axial view, over the coronal view: the axial view keeps the pointer.
    const QPointF from = f.model(kAxial).centre;
    f.drag(kAxial, from, from + QPointF(f.width, 0), 6);
    Vec3 c = f.state.crosshair();
    EXPECT_NEAR(c.x, kMaxX, 1e-6);
    EXPECT_NEAR(c.y, start.y, 0.5 / camera.zoom() * test::ExpectedRatio());
    EXPECT_EQ(c.z, start.z);
    EXPECT_TRUE(f.image->geometry().isInside(c));
    EXPECT_EQ(f.slice(kAxial), axialSlice);
    // The crossing follows the crosshair to the border, where the next drag starts.
    const QPointF border = f.model(kAxial).centre;
    EXPECT_NEAR(border.x(), f.view(kAxial)->worldToWidget(c).x(), 1e-9);
    // Beyond the top-left corner of the volume: that corner of the box (up is anterior, -y).
    f.drag(kAxial, border, {4, 4}, 6);
    c = f.state.crosshair();
    EXPECT_NEAR(c.x, kMinX, 1e-6);
    EXPECT_NEAR(c.y, kMinY, 1e-6);
    EXPECT_EQ(c.z, start.z);
    EXPECT_TRUE(f.image->geometry().isInside(c));
    EXPECT_EQ(f.slice(kAxial), axialSlice);
    // Nothing was refused along the way.
    EXPECT_EQ(f.model(kAxial).flashOpacity, 0.0);
}

TEST(GuideDragActions, DraggingAGuideMovesItsPlaneAlongItsNormalOnly) {
    WiredViews f(ToolMode::Rotate);
    const GuideOverlayModel& m = f.model(kAxial);
    // Guide A of the axial view is the coronal plane; 40 pixels from the crossing on it.
    const QPointF onLine = (m.centre - 40.0 * m.guideAxisA).toPoint();
    const Vec3 before = f.state.crosshair();
    f.drag(kAxial, onLine, onLine + 30.0 * m.guideAxisA);
    EXPECT_EQ(f.state.crosshair(), before);
    const QPointF across(-m.guideAxisA.y(), m.guideAxisA.x());
    const QPointF to = onLine + 30.0 * across;
    const Vec3 dragged = f.view(kAxial)->widgetToWorld(to) - f.view(kAxial)->widgetToWorld(onLine);
    f.drag(kAxial, onLine, to);
    const Vec3 after = f.state.crosshair();
    const img::PlaneGeometry coronal = f.view(kCoronal)->renderer().currentPlane();
    const Vec3 normal = NormalizeVec3(coronal.normal());
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.z, before.z);
    // The coronal slice followed the pointer: the crosshair lies on the slice nearest to it.
    EXPECT_NEAR(coronal.signedDistance(after), 0.0, 1e-9);
    EXPECT_NEAR(img::dot(after - before, normal), img::dot(dragged, normal), 0.75 / 2 + 1e-9);
    EXPECT_GT(std::abs(after.y - before.y), 2.0);
    EXPECT_EQ(f.state.activePlane(), kAxial);
    EXPECT_EQ(f.model(kAxial).flashOpacity, 0.0);
}

TEST(GuideDragActions, AGuideDraggedOutOfTheVolumeIsRefusedAndFlashesItsView) {
    WiredViews f(ToolMode::Rotate);
    const GuideOverlayModel& m = f.model(kAxial);
    // Guide B of the axial view is the sagittal plane, on its line between the crossing and the
    // rotation handle: one step far to the right of the volume.
    const QPointF onLine = (m.centre - 30.0 * m.guideAxisB).toPoint();
    const Vec3 before = f.state.crosshair();
    f.press(kAxial, onLine);
    ASSERT_EQ(m.dragState, GuideDragState::LinePressed);
    f.moveTo(kAxial, onLine + QPointF(f.width, 0));
    EXPECT_EQ(f.state.crosshair(), before);
    EXPECT_EQ(f.model(kAxial).flashOpacity, 1.0);
    EXPECT_EQ(f.model(kCoronal).flashOpacity, 0.0);
    f.release(kAxial, onLine + QPointF(f.width, 0));
}

TEST(GuideDragActions, TheWheelStepsTheViewsPlaneBySliceSpacings) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        double slices;
    };
    const Case cases[] = {
        {Qt::NoModifier, 1.0},
        {Qt::ShiftModifier, 10.0},
        {Qt::AltModifier, 0.1},
        {Qt::ShiftModifier | Qt::AltModifier, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slices);
        WiredViews f(ToolMode::Crosshair);
        const Vec3 before = f.state.crosshair();
        const Vec3 normal = NormalizeVec3(f.view(kCoronal)->renderer().currentPlane().normal());
        f.wheel(kCoronal, {40, 40}, 120, c.modifiers);
        // Coronal slices are 0.75 mm apart.
        EXPECT_NEAR(img::dot(f.state.crosshair() - before, normal), c.slices * 0.75, 1e-9);
        EXPECT_EQ(f.state.activePlane(), kCoronal);
    }
    // Past the last slice: refused, and the coronal view flashes.
    WiredViews f(ToolMode::Crosshair);
    const Vec3 before = f.state.crosshair();
    f.wheel(kCoronal, {40, 40}, 120 * 3, Qt::ShiftModifier);
    EXPECT_EQ(f.state.crosshair(), before);
    EXPECT_EQ(f.model(kCoronal).flashOpacity, 1.0);
}

}  // namespace
}  // namespace velk
