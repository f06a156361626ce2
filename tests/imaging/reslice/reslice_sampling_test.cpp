/*
 * Checks which voxels a reslice reads for a pixel and what grey it makes of them, on small images
 * whose values can be worked out by hand. The tests build an image and a view through it, reslice,
 * and compare pixels with numbers derived from the pixel's world position. They cover nearest and
 * linear interpolation, the border where pixels turn transparent, the order of level window and
 * table, and rotated anisotropic images. The last one checks when a picture passed in is written
 * over and when it is left alone.
 */
#include "reslice_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velk::img {
namespace {

using test::AlphaAt;
using test::GreyAt;

// Unit spacing from the origin makes world and index coordinates equal. Voxel centres lie at 0 to
// size - 1, and the image reaches half a voxel further on both sides.
ImageGeometry Cube(int size) {
    return ImageGeometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {size, size, size});
}

TEST(ResliceSampling, NearestPicksTheVoxelAndTrilinearBlendsItsNeighbours) {
    const ImagePtr image =
        test::MakeImage(PixelType::Int16, Cube(5), [](int i, int, int) { return 20 * i; });
    // Pixel centres a quarter voxel past the voxel centres along x.
    ResliceRequest request =
        test::ViewThrough(*image, {1.75, 2, 2}, {1, 0, 0}, {0, 1, 0}, 4, 4, 1.0);
    request.interpolation = Interpolation::Nearest;
    const QImage nearest = Reslicer::reslice(request);
    request.interpolation = Interpolation::Linear;
    const QImage linear = Reslicer::reslice(request);
    // Column 1 is at x = 1.25: voxel 1 (20), or 20 + 0.25 * 20.
    EXPECT_EQ(GreyAt(nearest, 1, 1), 20);
    EXPECT_EQ(GreyAt(linear, 1, 1), 25);
    // Column 3 is at x = 3.25: voxel 3 holds 60, and a quarter of the step to voxel 4 adds 5. Row
    // 1 lies halfway between two voxels in y, which does not matter because the values change
    // along x only.
    EXPECT_EQ(GreyAt(nearest, 3, 1), 60);
    EXPECT_EQ(GreyAt(linear, 3, 1), 65);
}

TEST(ResliceSampling, PixelsWithoutSamplesInsideStayTransparent) {
    const ImagePtr image =
        test::MakeImage(PixelType::Int16, Cube(5), [](int, int, int) { return 200; });
    // 9 x 9 pixels of 1 mm centred on the image: x = column - 2, y = 6 - row.
    const ResliceRequest request =
        test::ViewThrough(*image, {2, 2, 2}, {1, 0, 0}, {0, 1, 0}, 9, 9, 1.0);
    const QImage picture = Reslicer::reslice(request);
    ASSERT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column) {
            // The geometry's own test decides what to expect, so picture and geometry have to
            // agree on the border.
            const bool inside =
                image->geometry().isInside(test::WorldOfPixel(request, column, row));
            EXPECT_EQ(AlphaAt(picture, column, row), inside ? 255 : 0) << column << "," << row;
            // In a premultiplied format a transparent pixel is zero in its colour channels too, so
            // the whole pixel is compared and not just its alpha.
            EXPECT_EQ(picture.pixel(column, row), inside ? qRgb(200, 200, 200) : 0u);
        }
    }
    // The half voxel beyond the outer centres still counts; the next pixel does not.
    EXPECT_EQ(AlphaAt(picture, 2, 4), 255);
    EXPECT_EQ(AlphaAt(picture, 1, 4), 0);
}

// The last centres are at z = 4 and the image ends at 4.5, so the plane at z = 5 is outside.
// Linear runs as well because it must not stretch the edge voxels out to the plane.
TEST(ResliceSampling, APlaneOneSpacingPastTheLastSliceShowsNothing) {
    const ImagePtr image =
        test::MakeImage(PixelType::Int16, Cube(5), [](int, int, int) { return 200; });
    for (const Interpolation interpolation : {Interpolation::Nearest, Interpolation::Linear}) {
        ResliceRequest request =
            test::ViewThrough(*image, {2, 2, 5}, {1, 0, 0}, {0, 1, 0}, 5, 5, 1.0);
        request.interpolation = interpolation;
        const QImage picture = Reslicer::reslice(request);
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 5; ++column) {
                EXPECT_EQ(picture.pixel(column, row), 0u) << column << "," << row;
            }
        }
        // The slab around it reaches back into the image.
        request.slabMethod = SlabMethod::Maximum;
        // One spacing each way samples z = 4, 5 and 6. Only 4 is inside, and it alone supplies the
        // 200.
        request.slabHalfSamples = 1;
        EXPECT_EQ(GreyAt(Reslicer::reslice(request), 2, 2), 200);
    }
}

// Four voxels reach from -0.5 to 3.5. Column c lies at x = 1.5 + (c - 5.5) / 2, so no pixel centre
// falls exactly on the border and rounding cannot tip the result.
TEST(ResliceSampling, HalfVoxelBorderIsInsideAndBeyondIsOutside) {
    const ImagePtr image =
        test::MakeImage(PixelType::Int16, Cube(4), [](int, int, int) { return 100; });
    // 2 px per mm: pixel centres at x = -0.75, -0.25, 0.25, ...
    const ResliceRequest request =
        test::ViewThrough(*image, {1.5, 1.5, 1}, {1, 0, 0}, {0, 1, 0}, 12, 12, 2.0);
    const QImage picture = Reslicer::reslice(request);
    EXPECT_EQ(AlphaAt(picture, 0, 6), 0);    // x = -1.25
    EXPECT_EQ(AlphaAt(picture, 1, 6), 0);    // x = -0.75
    EXPECT_EQ(AlphaAt(picture, 2, 6), 255);  // x = -0.25
    EXPECT_EQ(AlphaAt(picture, 9, 6), 255);  // x = 3.25
    EXPECT_EQ(AlphaAt(picture, 10, 6), 0);   // x = 3.75
}

TEST(ResliceSampling, LevelWindowAppliesBeforeTheInverseTable) {
    // One value below the window, two within it, one on its upper edge and one above. For 75 the
    // grey is 255 * 25 / 100 = 63.75, rounded to 64 and inverted to 191.
    const int values[] = {40, 75, 110, 150, 200};
    const ImagePtr image = test::MakeImage(
        PixelType::Int16, ImageGeometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {5, 1, 1}),
        [&](int i, int, int) { return values[i]; });
    // View and image are both five by one, so column i shows values[i].
    ResliceRequest request = test::ViewThrough(*image, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, 5, 1, 1.0);
    request.levelWindow = LevelWindow(100, 100);  // 50 .. 150
    request.lookupTable = LookupTable(LookupTableType::InverseGrayscale);
    const QImage picture = Reslicer::reslice(request);
    // Grey round(255 * (v - 50) / 100), then inverted.
    const int expected[] = {255, 191, 102, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GreyAt(picture, i, 0), expected[i]) << values[i];
        // The picture must also match the table's own colour for the value, alpha included.
        EXPECT_EQ(picture.pixel(i, 0), request.lookupTable.colour(values[i], request.levelWindow));
    }
    request.lookupTable = LookupTable(LookupTableType::Grayscale);
    EXPECT_EQ(GreyAt(Reslicer::reslice(request), 1, 0), 64);
}

// value = 3 i + 2 j + 5 k, which trilinear sampling reproduces exactly between the outer
// voxel centres; beyond them the edge value repeats.
double Gradient(const Vec3& index, const ImageGeometry::Dims& dims) {
    // An index of -0.3 counts as 0, and 22.4 in a row of 23 as 22. Such points are still inside
    // the image but have no neighbour beyond them to blend with.
    auto clamped = [&](int a) { return std::clamp(index[a], 0.0, dims[a] - 1.0); };
    return 3 * clamped(0) + 2 * clamped(1) + 5 * clamped(2);
}

// One gradient serves the five pixel types: its values run from 0 to 3 * 22 + 2 * 18 + 5 * 16 =
// 182, which even UInt8 holds.
class ObliqueGradient : public ::testing::TestWithParam<PixelType> {};

TEST_P(ObliqueGradient, EveryPixelShowsTheGradientAtItsWorldPoint) {
    // Anisotropic voxels in a rotated frame, so index and world axes differ.
    const double a = 0.3;
    const Mat3 direction({std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1});
    const ImageGeometry geometry({5, -3, 2}, direction, {0.8, 1.0, 1.5}, {23, 19, 17});
    const ImagePtr image = test::MakeImage(
        GetParam(), geometry, [](int i, int j, int k) { return 3 * i + 2 * j + 5 * k; });
    const double ax = 30 * std::numbers::pi / 180, ay = 20 * std::numbers::pi / 180;
    // u and v must be perpendicular unit vectors. Their dot product is sin(ax) sin(ay) cos(ay)
    // minus the same term, so it is zero.
    const Vec3 u{std::cos(ay), 0, -std::sin(ay)};
    const Vec3 v =
        unit(Vec3{std::sin(ax) * std::sin(ay), std::cos(ax), std::sin(ax) * std::cos(ay)});
    ResliceRequest request = test::ViewThrough(*image, geometry.centre(), u, v, 61, 47, 2.1);
    request.interpolation = Interpolation::Linear;
    // Covers 0 to 255 one to one, so a grey can be compared directly with the gradient's value.
    request.levelWindow = LevelWindow(127.5, 255);
    const QImage picture = Reslicer::reslice(request);
    int inside = 0;
    for (int row = 0; row < 47; ++row) {
        for (int column = 0; column < 61; ++column) {
            const Vec3 world = test::WorldOfPixel(request, column, row);
            if (!geometry.isInside(world)) {
                EXPECT_EQ(AlphaAt(picture, column, row), 0) << column << "," << row;
                continue;
            }
            ++inside;
            const double expected = Gradient(geometry.worldToIndex(world), geometry.dims());
            // The gradient is fractional while a grey is a whole number, hence a tolerance of one
            // grey level.
            EXPECT_NEAR(GreyAt(picture, column, row), expected, 1.0) << column << "," << row;
        }
    }
    // Keeps the test from passing on a view that misses the image, where just the transparent
    // branch would run.
    EXPECT_GT(inside, 500);
}

INSTANTIATE_TEST_SUITE_P(Reslicer, ObliqueGradient,
                         ::testing::Values(PixelType::Int16, PixelType::UInt16, PixelType::UInt8,
                                           PixelType::Int32, PixelType::Float32));

// The first plane swaps and reverses axes but still follows the voxel grid, so nearest will do.
// The second cuts diagonally across x and y, where samples fall between voxels.
TEST(ResliceSampling, NearestOnlyForPlanesAlongTheImageAxes) {
    const ImageGeometry geometry = Cube(4);
    EXPECT_EQ(
        Reslicer::interpolationFor(geometry, PlaneGeometry({0, 0, 0}, {0, 1, 0}, {0, 0, -1}, 4, 4)),
        Interpolation::Nearest);
    EXPECT_EQ(Reslicer::interpolationFor(
                  geometry, PlaneGeometry({0, 0, 0}, unit(Vec3{1, 1, 0}), {0, 0, 1}, 4, 4)),
              Interpolation::Linear);
}

TEST(ResliceSampling, WritesIntoAnUnsharedPictureOfTheRightSize) {
    const ImagePtr image =
        test::MakeImage(PixelType::Int16, Cube(4), [](int, int, int) { return 10; });
    const ResliceRequest request =
        test::ViewThrough(*image, {1.5, 1.5, 1}, {1, 0, 0}, {0, 1, 0}, 4, 4, 1.0);
    QImage picture = Reslicer::reslice(request);
    const uchar* bits = picture.constBits();
    // Moving leaves a single holder of the pixels, which lets the reslice write into the same
    // memory.
    picture = Reslicer::reslice(request, std::move(picture));
    EXPECT_EQ(picture.constBits(), bits);
    // A picture someone else still holds is left alone.
    const QImage held = picture;
    // Here picture, held and the argument share one set of pixels. Writing into it would change
    // what held shows, so the result must lie in new memory.
    const QImage fresh = Reslicer::reslice(request, picture);
    EXPECT_NE(fresh.constBits(), held.constBits());
    EXPECT_EQ(GreyAt(fresh, 0, 0), 10);
}

}  // namespace
}  // namespace velk::img
