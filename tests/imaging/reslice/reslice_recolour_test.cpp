/*
 * Checks that a reslice done in two steps, sampling into float values and colouring them later,
 * gives the picture of a one-step reslice. Reslicer::sample marks pixels without a value as NaN,
 * and Reslicer::colour turns those transparent. MixedVolume and ViewOf build the image and the
 * view that the parameterised comparison runs over. Further tests cover requests with nothing to
 * show, samplesAlike, which tells whether two requests would take the same samples, and the reuse
 * of buffers handed back in.
 */
#include "reslice_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <tuple>

namespace velk::img {
namespace {

// Values that land on every side of the windows below, in a rotated, anisotropic frame; the
// float image also holds a NaN and both infinities.
ImagePtr MixedVolume(PixelType type) {
    const double a = 0.3;
    const Mat3 direction({std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1});
    const ImageGeometry geometry({5, -3, 2}, direction, {0.8, 1.0, 1.5}, {23, 19, 17});
    return test::MakeImage(type, geometry, [type](int i, int j, int k) -> double {
        // Row 9 of slice 8 runs through the middle of the 23 x 19 x 17 grid, so a plane through
        // the centre along the axes meets the special values.
        if (type == PixelType::Float32 && j == 9 && k == 8) {
            const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
            if (i < 3) {
                return special[i];
            }
        }
        // The remainder stays within 0 to 239, which UInt8 can hold. Float voxels gain up to 0.37
        // * 22 = 8.14, so they also have fractions to round.
        return (i * 37 + j * 11 + k * 53) % 240 + (type == PixelType::Float32 ? 0.37 * i : 0);
    });
}

enum class Plane { AlongTheAxes, Oblique };

// A view larger than the image, so that some pixels have no sample, with a width that leaves
// a few columns past the last group of eight.
ResliceRequest ViewOf(const Image& image, Plane plane, SlabMethod method) {
    const ImageGeometry& g = image.geometry();
    Vec3 u = g.direction().column(0);
    // Picture rows run against v, so negating the image's second axis makes the row number grow
    // with j.
    Vec3 v = -g.direction().column(1);
    if (plane == Plane::Oblique) {
        const double ax = 30 * std::numbers::pi / 180, ay = 20 * std::numbers::pi / 180;
        // Tilts u by 20 degrees towards the slice axis. This must come before v is turned, because
        // the next line rotates v by 30 degrees about the new u, which keeps the two
        // perpendicular.
        u = unit(u * std::cos(ay) + g.direction().column(2) * std::sin(ay));
        v = unit(v * std::cos(ax) + cross(u, v) * std::sin(ax));
    }
    // 61 columns are seven groups of eight and 5 more. At 1.7 pixels per mm they span about 36 mm,
    // while the image is 23 * 0.8 = 18.4 mm wide.
    ResliceRequest request = test::ViewThrough(image, g.centre(), u, v, 61, 47, 1.7);
    // Depends on the plane set just above: nearest along the image axes, linear when oblique. The
    // Plane parameter thus covers both interpolations.
    request.interpolation = Reslicer::interpolationFor(g, request.plane);
    request.slabMethod = method;
    // Three samples on either side and one on the plane make 7.
    request.slabHalfSamples = method == SlabMethod::Off ? 0 : 3;
    return request;
}

class Recolouring
    : public ::testing::TestWithParam<std::tuple<SlabMethod, LookupTableType, PixelType, Plane>> {};

// A view keeps the values and recolours them after a level window or table change; what it
// shows must be exactly what a fresh reslice with the new settings shows.
TEST_P(Recolouring, AKeptSliceRecolouredEqualsAFreshFusedReslice) {
    const auto [method, table, type, plane] = GetParam();
    const ImagePtr image = MixedVolume(type);
    ResliceRequest request = ViewOf(*image, plane, method);
    // Taken once, before the loop sets any level window or table, so the four passes recolour the
    // same kept values.
    const ScalarSlice slice = Reslicer::sample(request);
    ASSERT_EQ(slice.size, request.size);
    int blank = 0;
    for (const float value : slice.values) {
        blank += std::isnan(value);
    }
    // The view must hold both blank and filled pixels, or the comparison below would prove little.
    EXPECT_GT(blank, 0);
    EXPECT_LT(blank, static_cast<int>(slice.values.size()));

    // The ranges are 0 to 255, a steep 96.45 to 104.15, then 700 to 1300, which of the finite
    // values only slab sums can reach, and -65 to 25, which cuts off most of the image's range.
    const LevelWindow windows[] = {LevelWindow(127.5, 255), LevelWindow(100.3, 7.7),
                                   LevelWindow(1000, 600), LevelWindow(-20, 90)};
    for (const LevelWindow& levelWindow : windows) {
        SCOPED_TRACE(testing::Message()
                     << "level " << levelWindow.level() << " window " << levelWindow.window());
        request.levelWindow = levelWindow;
        request.lookupTable = LookupTable(table);
        const QImage fused = Reslicer::reslice(request);
        const QImage recoloured = Reslicer::colour(slice, levelWindow, request.lookupTable);
        ASSERT_EQ(recoloured.size(), fused.size());
        ASSERT_EQ(recoloured.format(), fused.format());
        // Counting gives one message per window instead of up to 61 * 47 = 2867.
        int differing = 0;
        for (int row = 0; row < fused.height(); ++row) {
            for (int column = 0; column < fused.width(); ++column) {
                differing += recoloured.pixel(column, row) != fused.pixel(column, row);
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// 5 methods, 2 tables, 3 pixel types and 2 planes make 60 instances, each run through the four
// windows.
INSTANTIATE_TEST_SUITE_P(
    Reslicer, Recolouring,
    ::testing::Combine(::testing::Values(SlabMethod::Off, SlabMethod::Maximum, SlabMethod::Sum,
                                         SlabMethod::Minimum, SlabMethod::Mean),
                       ::testing::Values(LookupTableType::Grayscale,
                                         LookupTableType::InverseGrayscale),
                       ::testing::Values(PixelType::Int16, PixelType::UInt8, PixelType::Float32),
                       ::testing::Values(Plane::AlongTheAxes, Plane::Oblique)));

// A request without an image still yields a slice of the asked size, 9 * 4 = 36 values, all NaN. A
// size with no area yields no values.
TEST(ResliceRecolour, WithoutAnImageEveryValueIsBlankAndThePictureTransparent) {
    ResliceRequest request;
    request.size = QSize(9, 4);
    const ScalarSlice slice = Reslicer::sample(request);
    ASSERT_EQ(slice.values.size(), 36u);
    for (const float value : slice.values) {
        EXPECT_TRUE(std::isnan(value));
    }
    const QImage picture = Reslicer::colour(slice, LevelWindow(127.5, 255), LookupTable{});
    EXPECT_EQ(picture.pixel(3, 2), 0u);
    // Nothing to show: no picture.
    EXPECT_TRUE(Reslicer::colour(ScalarSlice{}, LevelWindow(127.5, 255), LookupTable{}).isNull());
    request.size = QSize(0, 4);
    EXPECT_TRUE(Reslicer::sample(request).values.empty());
}

// A change applied to a copy of the base request, and whether the samples stay the same after it.
struct AlikeCase {
    const char* change;
    std::function<void(ResliceRequest&)> apply;
    bool alike;
};

TEST(ResliceRecolour, RequestsAreAlikeWhenTheyTakeTheSameSamples) {
    const ImagePtr image = MixedVolume(PixelType::Int16);
    // Same voxels in a second object: the last case shows that samplesAlike goes by which image it
    // is, not by its contents.
    const ImagePtr other = MixedVolume(PixelType::Int16);
    const AlikeCase cases[] = {
        {"nothing", [](ResliceRequest&) {}, true},
        {"level window and table",
         [](ResliceRequest& r) {
             r.levelWindow = LevelWindow(3, 4);
             r.lookupTable = LookupTable(LookupTableType::InverseGrayscale);
         },
         true},
        {"slices of a slab that is off", [](ResliceRequest& r) { r.slabHalfSamples = 4; }, true},
        {"a pan",
         [](ResliceRequest& r) {
             r.camera.pan({1, 0});
         },
         false},
        {"a zoom",
         [](ResliceRequest& r) {
             r.camera.zoomAbout(1.5, {3, 3});
         },
         false},
        {"the size", [](ResliceRequest& r) { r.size = QSize(60, 47); }, false},
        {"the plane",
         [](ResliceRequest& r) {
             // Moves the plane one unit along its normal and keeps axes and extent, so position
             // alone makes the difference.
             r.plane = PlaneGeometry(r.plane.origin() + r.plane.normal(), r.plane.u(), r.plane.v(),
                                     r.plane.width(), r.plane.height());
         },
         false},
        {"a slab",
         [](ResliceRequest& r) {
             r.slabMethod = SlabMethod::Maximum;
             r.slabHalfSamples = 1;
         },
         false},
        {"the interpolation", [](ResliceRequest& r) { r.interpolation = Interpolation::Linear; },
         false},
        {"the image", [&other](ResliceRequest& r) { r.image = other.get(); }, false},
    };
    // Along the axes the base uses nearest interpolation, so switching to linear is a real change.
    // With the slab off, its half sample count has no effect.
    const ResliceRequest base = ViewOf(*image, Plane::AlongTheAxes, SlabMethod::Off);
    for (const AlikeCase& c : cases) {
        ResliceRequest changed = base;
        c.apply(changed);
        EXPECT_EQ(Reslicer::samplesAlike(base, changed), c.alike) << c.change;
    }
}

TEST(ResliceRecolour, ReusesTheBuffersItIsGiven) {
    const ImagePtr image = MixedVolume(PixelType::Int16);
    const ResliceRequest request = ViewOf(*image, Plane::Oblique, SlabMethod::Off);
    ScalarSlice slice = Reslicer::sample(request);
    const float* values = slice.values.data();
    // The slice is moved in so that its storage can be filled again. An equal address afterwards
    // shows that nothing was reallocated, which holds here because the request has not changed.
    slice = Reslicer::sample(request, std::move(slice));
    EXPECT_EQ(slice.values.data(), values);
    QImage picture = Reslicer::colour(slice, request.levelWindow, request.lookupTable);
    const uchar* bits = picture.constBits();
    // QImage shares its pixels between copies, so passing a copy would leave two holders and a
    // write would need new memory. Moving keeps one holder.
    picture = Reslicer::colour(slice, request.levelWindow, request.lookupTable, std::move(picture));
    EXPECT_EQ(picture.constBits(), bits);
}

}  // namespace
}  // namespace velk::img
