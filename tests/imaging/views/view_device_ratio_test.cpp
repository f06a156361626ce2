/*
 * Checks how positions travel between widget, display and world when a widget pixel covers one or
 * more device pixels. Widget positions count from the top left in widget pixels, display positions
 * from the bottom left in device pixels, so a conversion scales by the ratio and flips y. The
 * world point lies on the view's current plane.
 */
#include "view_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velk::img {
namespace {

using test::ThreeViews;

// The ratio this run's screen has: 1, or what the ratio-2 run sets up with QT_SCALE_FACTOR.
double ExpectedRatio() {
    // Unset means 1; atof gives 0 for text that is no number, and the ratio check then fails.
    const char* value = std::getenv("VELK_TEST_DEVICE_PIXEL_RATIO");
    return value != nullptr ? std::atof(value) : 1.0;
}

TEST(ViewDevicePixelRatio, DisplayIsDevicePixelsFromTheBottomLeft) {
    ThreeViews f;
    const double r = ExpectedRatio();
    for (int v = 0; v < 3; ++v) {
        SliceView& view = *f.view(v);
        ASSERT_EQ(view.displayRatio(), r);
        EXPECT_EQ(view.renderer().camera().viewportWidth(), ThreeViews::kWidth * r);
        EXPECT_EQ(view.renderer().camera().viewportHeight(), ThreeViews::kHeight * r);
        EXPECT_EQ(view.renderer().picture().size(),
                  QSize(int(ThreeViews::kWidth * r), int(ThreeViews::kHeight * r)));
        // At ratio 2, widget (10, 20) becomes display (20, 160): 100 - 20 = 80 from the bottom,
        // times 2.
        const Vec2 display = view.widgetToDisplay(QPointF(10, 20));
        EXPECT_EQ(display, (Vec2{10 * r, (ThreeViews::kHeight - 20) * r}));
        EXPECT_EQ(view.displayToWidget(display), QPointF(10, 20));
    }
}

TEST(ViewDevicePixelRatio, WidgetWorldRoundTripsAndLandsOnThePaintedVoxel) {
    ThreeViews f;
    const double r = ExpectedRatio();
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(testing::Message() << "view " << v);
        SliceView& view = *f.view(v);
        for (const QPointF widget : {QPointF(0, 0), QPointF(37.5, 12.25), QPointF(119, 99)}) {
            const Vec3 world = view.widgetToWorld(widget);
            EXPECT_NEAR(view.renderer().currentPlane().signedDistance(world), 0.0, 1e-9);
            const QPointF back = view.worldToWidget(world);
            EXPECT_NEAR(back.x(), widget.x(), 1e-9);
            EXPECT_NEAR(back.y(), widget.y(), 1e-9);
        }
        // A voxel centre through the viewer's own conversion, (x / r, (H - y) / r), lands on
        // the widget pixel that the grab paints with the voxel's grey.
        const Vec3 centre = f.image->geometry().indexToWorld({4, 1, 2});
        // Puts the plane through the voxel first; on another slice the grab would show a different
        // k and the way back would end off the voxel.
        view.renderer().navigator().selectSliceByPoint(centre);
        const Vec2 display = view.renderer().worldToDisplay(centre);
        const double h = view.renderer().camera().viewportHeight();
        const QPointF widget(display.x / r, (h - display.y) / r);
        EXPECT_NEAR((widget - view.worldToWidget(centre)).manhattanLength(), 0.0, 1e-9);
        const Vec3 again = view.renderer().displayToWorld({widget.x() * r, h - widget.y() * r});
        EXPECT_NEAR(norm(again - centre), 0.0, 1e-9);
        const QImage shot = f.widgets[v]->grab().toImage();
        EXPECT_EQ(shot.size(), QSize(int(ThreeViews::kWidth * r), int(ThreeViews::kHeight * r)));
        // Voxel (4, 1, 2) holds 4 + 10 + 100 = 114; the grab is in device pixels, hence the factor
        // r.
        EXPECT_EQ(qRed(shot.pixel(int(widget.x() * r), int(widget.y() * r))),
                  test::KnownValue(4, 1, 2));
    }
}

}  // namespace
}  // namespace velk::img
