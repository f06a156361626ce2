/*
 * Checks how a scale bar's length is chosen, labelled and measured for a rendered slice.
 * ChooseScaleBar is tested alone with a table of zooms and widths; ScaleBarPixels is then compared
 * with it, using the renderer's own zoom divided by the device pixel ratio. Input that cannot give
 * a scale yields a bar of length 0.
 */
#include "viewer/overlay/ScaleBar.h"

#include "imaging/core/ImageGeometry.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(ScaleBar, TheLargestOneTwoOrFiveTimesAPowerOfTenInAThirdOfTheWidth) {
    struct Case {
        double pixelsPerMm;
        int width;
        double lengthMm;
        double lengthPx;
    };
    // The first row allows 600 / 3 = 200 px, which at 4 px/mm is exactly 50 mm. The second allows
    // 44.4 mm, so the choice drops to 20 mm, and 20 * 4.5 = 90 px.
    const Case cases[] = {
        {4, 600, 50, 200},     {4.5, 600, 20, 90},  // target 44.4 mm
        {1000, 300, 0.1, 100}, {0.1, 30000, 1e5, 1e4}, {0.0009, 3000, 1e6, 900},
        {10, 600, 20, 200},     // exactly 20 mm fits
        {2, 90, 10, 20},        // target 15
        {40, 60, 0.5, 20},      // target 0.5
        {400, 30, 0.02, 8},     // target 0.025
        {1e9, 300, 1e-7, 100},  // the base stops once it is 1e-6 or less: nothing fits
        {4, 0, 0, 0},          {0, 600, 0, 0},         {-1, 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelsPerMm << " px/mm, " << c.width << " px");
        const ScaleBar bar = ChooseScaleBar(c.pixelsPerMm, c.width);
        // The tolerance is relative to the expected length, so rows that expect 0 demand exactly
        // 0.
        EXPECT_NEAR(bar.lengthMm, c.lengthMm, c.lengthMm * 1e-12);
        EXPECT_NEAR(bar.lengthPx, c.lengthPx, c.lengthPx * 1e-12);
    }
}

TEST(ScaleBar, Labels) {
    EXPECT_EQ(ScaleBarLabel(50).toStdString(), "50 mm");
    // Labels keep three significant digits in general number format: 200 stays plain, while 1000
    // needs a fourth digit and switches to an exponent.
    EXPECT_EQ(ScaleBarLabel(1000).toStdString(), "1e+03 mm");
    EXPECT_EQ(ScaleBarLabel(1).toStdString(), "1 mm");
    EXPECT_EQ(ScaleBarLabel(0.1).toStdString(), "0.1 mm");
    EXPECT_EQ(ScaleBarLabel(0.5).toStdString(), "0.5 mm");
    EXPECT_EQ(ScaleBarLabel(200).toStdString(), "200 mm");
}

TEST(ScaleBar, MeasuredAtTheCrosshairInWidgetPixels) {
    img::SliceRenderer renderer;
    renderer.navigator().setInputGeometry(
        img::ImageGeometry({0, 0, 0}, img::Mat3::identity(), {0.5, 0.5, 0.5}, {100, 100, 100}));
    renderer.navigator().update();
    renderer.camera().setViewportSize(1200, 800);
    renderer.camera().fit(renderer.currentPlane());
    const img::Vec3 crosshair{20, 20, 20};
    const double devicePixelsPerMm = renderer.camera().zoom();
    for (const double ratio : {1.0, 2.0}) {
        const ScaleBar bar = ScaleBarPixels(&renderer, ratio, 600, crosshair);
        // The camera zoom counts device pixels. At ratio 2 a widget pixel covers two of them, so
        // the scale in widget pixels is half the zoom.
        const ScaleBar expected = ChooseScaleBar(devicePixelsPerMm / ratio, 600);
        EXPECT_GT(bar.lengthMm, 0.0);
        EXPECT_NEAR(bar.lengthMm, expected.lengthMm, 1e-9) << ratio;
        EXPECT_NEAR(bar.lengthPx, expected.lengthPx, 1e-9) << ratio;
    }
    // A ratio of 0 or less counts as 1.
    EXPECT_NEAR(ScaleBarPixels(&renderer, 0, 600, crosshair).lengthPx,
                ScaleBarPixels(&renderer, 1, 600, crosshair).lengthPx, 1e-12);
    EXPECT_EQ(ScaleBarPixels(nullptr, 1, 600, crosshair).lengthMm, 0.0);
    EXPECT_EQ(ScaleBarPixels(&renderer, 1, 600, std::nullopt).lengthMm, 0.0);
    EXPECT_EQ(ScaleBarPixels(&renderer, 1, 0, crosshair).lengthMm, 0.0);
    img::SliceRenderer withoutPlane;
    EXPECT_EQ(ScaleBarPixels(&withoutPlane, 1, 600, crosshair).lengthMm, 0.0);
}

}  // namespace
}  // namespace velk
