#include "reslice_fixtures.h"

#include <gtest/gtest.h>

namespace velk::img {
namespace {

using test::GreyAt;

// 5x5x5 voxels of 1 mm: slice k holds 10 k, except one bright voxel (2,2,k) = 100 + 2 k.
ImagePtr BrightVoxelPerSlice(PixelType type) {
    const ImageGeometry geometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {5, 5, 5});
    return test::MakeImage(type, geometry, [](int i, int j, int k) {
        return i == 2 && j == 2 ? 100 + 2 * k : 10 * k;
    });
}

struct SlabCase {
    SlabMethod method;
    int halfSamples;
    double bright;      // the combined value at the bright column
    double background;  // at a background column
};

class SlabMethods
    : public ::testing::TestWithParam<std::tuple<SlabCase, PixelType, Interpolation>> {};

TEST_P(SlabMethods, CombineTwoNPlusOneSamplesAroundThePlane) {
    const auto [c, type, interpolation] = GetParam();
    const ImagePtr image = BrightVoxelPerSlice(type);
    // Plane through slice 2, 1 px per voxel; pixel (c, r) shows voxel (c, 4 - r, 2).
    ResliceRequest request = test::ViewThrough(*image, {2, 2, 2}, {1, 0, 0}, {0, 1, 0}, 5, 5, 1.0);
    request.slabMethod = c.method;
    request.slabHalfSamples = c.halfSamples;
    request.interpolation = interpolation;
    // Sums go past 255: a wider window keeps them apart.
    request.levelWindow =
        c.method == SlabMethod::Sum ? LevelWindow(510, 1020) : LevelWindow(127.5, 255);
    const QImage picture = Reslicer::reslice(request);
    const LookupTable grey;
    EXPECT_EQ(GreyAt(picture, 2, 2), grey.grey(c.bright, request.levelWindow));
    EXPECT_EQ(GreyAt(picture, 0, 4), grey.grey(c.background, request.levelWindow));
    EXPECT_EQ(qAlpha(picture.pixel(0, 4)), 255);
}

// The cases peers got wrong: one sample too few or too many, a mean shown as a minimum.
const SlabCase kSlabCases[] = {
    {SlabMethod::Off, 2, 104, 20},     {SlabMethod::Maximum, 1, 106, 30},
    {SlabMethod::Maximum, 2, 108, 40}, {SlabMethod::Minimum, 1, 102, 10},
    {SlabMethod::Minimum, 2, 100, 0},  {SlabMethod::Mean, 1, 104, 20},
    {SlabMethod::Mean, 2, 104, 20},    {SlabMethod::Sum, 1, 312, 60},
    {SlabMethod::Sum, 2, 520, 100},
};

INSTANTIATE_TEST_SUITE_P(Reslicer, SlabMethods,
                         ::testing::Combine(::testing::ValuesIn(kSlabCases),
                                            ::testing::Values(PixelType::Int16, PixelType::Float32),
                                            ::testing::Values(Interpolation::Nearest,
                                                              Interpolation::Linear)));

TEST(ResliceSlab, MeanAndMinimumDifferWhereTheSamplesDiffer) {
    const ImagePtr image = BrightVoxelPerSlice(PixelType::Int16);
    ResliceRequest request = test::ViewThrough(*image, {2, 2, 2}, {1, 0, 0}, {0, 1, 0}, 5, 5, 1.0);
    request.slabHalfSamples = 2;
    request.slabMethod = SlabMethod::Mean;
    const int mean = GreyAt(Reslicer::reslice(request), 0, 0);
    request.slabMethod = SlabMethod::Minimum;
    const int minimum = GreyAt(Reslicer::reslice(request), 0, 0);
    EXPECT_EQ(mean, 20);
    EXPECT_EQ(minimum, 0);
}

TEST(ResliceSlab, StepsBySpacingAlongTheNormalOnAnisotropicVoxels) {
    // 2 mm between slices, 0.5 mm across: samples must land on slices 1, 2, 3.
    const ImageGeometry geometry({0, 0, 0}, Mat3::identity(), {0.5, 1, 2}, {6, 4, 6});
    const ImagePtr image =
        test::MakeImage(PixelType::Int16, geometry, [](int, int, int k) { return 10 * k * k; });
    ResliceRequest request =
        test::ViewThrough(*image, {1.25, 1.5, 4}, {1, 0, 0}, {0, 1, 0}, 6, 4, 2.0);
    request.interpolation = Interpolation::Nearest;
    request.slabHalfSamples = 1;
    request.slabMethod = SlabMethod::Mean;
    // (10 + 40 + 90) / 3: a 1 mm step would average slices 1.5 .. 2.5 instead.
    EXPECT_EQ(GreyAt(Reslicer::reslice(request), 3, 2),
              LookupTable{}.grey(140.0 / 3, request.levelWindow));
    request.slabMethod = SlabMethod::Maximum;
    EXPECT_EQ(GreyAt(Reslicer::reslice(request), 3, 2), 90);
}

TEST(ResliceSlab, SamplesOutsideTheImageAreLeftOut) {
    const ImagePtr image = BrightVoxelPerSlice(PixelType::Int16);
    // On slice 0 the samples at k = -1 and -2 lie outside: slices 0, 1, 2 remain.
    ResliceRequest request = test::ViewThrough(*image, {2, 2, 0}, {1, 0, 0}, {0, 1, 0}, 5, 5, 1.0);
    request.slabHalfSamples = 2;
    request.slabMethod = SlabMethod::Mean;
    const QImage picture = Reslicer::reslice(request);
    EXPECT_EQ(GreyAt(picture, 0, 0), 10);
    EXPECT_EQ(test::AlphaAt(picture, 0, 0), 255);
}

}  // namespace
}  // namespace velk::img
