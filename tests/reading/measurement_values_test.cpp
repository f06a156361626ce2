/*
 * Compares voxel sampling, statistics and label texts with values worked out separately on a
 * synthetic image. MakeRampImage fills the voxels from Ramp, whose value tells which voxel it came
 * from, so PlainRampValue can predict a reading from a world point without the image.
 * PlainStatistics builds on that, and LengthExpected and RoiExpected turn its results into label
 * text. The parameterised tests walk tables of cases, each test keeping its image in a local
 * static that the first case builds and the others reuse.
 */
#include <gtest/gtest.h>

#include "reading/MeasurementLabelTexts.h"
#include "reading/MeasurementValues.h"
#include "reading/VoxelSampling.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velk {
namespace {

using img::Vec3;

// A 40^3 float ramp, voxel (i,j,k) = i + 100 j + 10000 k, on 0.3 x 0.3 x 0.6 mm voxels with its
// first voxel centred on the world origin. One NaN and one infinite voxel sit at (10,10,10) and
// (11,10,10), world (3, 3, 6) and (3.3, 3, 6).
constexpr int kDim = 40;
const Vec3 kSpacing{0.3, 0.3, 0.6};
const Vec3 kNanWorld{3.0, 3.0, 6.0};

// With indices from 0 to 39 the three parts cannot overlap, so each value names one voxel: 20201
// is (1, 2, 2). The largest, 393939, is below 2^24 and so exact as a float, which allows equality
// checks.
double Ramp(int i, int j, int k) {
    return i + 100.0 * j + 10000.0 * k;
}

bool IsNonFiniteVoxel(int i, int j, int k) {
    return j == 10 && k == 10 && (i == 10 || i == 11);
}

std::shared_ptr<const img::Image> MakeRampImage() {
    const img::ImageGeometry geometry({}, img::Mat3(), kSpacing, {kDim, kDim, kDim});
    std::vector<float> voxels;
    // i must run fastest, then j, then k, to match the offset i + 40 (j + 40 k) used for the two
    // special voxels below. For (10, 10, 10) that offset is 16410.
    for (int k = 0; k < kDim; ++k)
        for (int j = 0; j < kDim; ++j)
            for (int i = 0; i < kDim; ++i) voxels.push_back(static_cast<float>(Ramp(i, j, k)));
    voxels[10 + kDim * (10 + kDim * 10)] = std::numeric_limits<float>::quiet_NaN();
    voxels[11 + kDim * (10 + kDim * 10)] = std::numeric_limits<float>::infinity();
    auto bytes = std::make_shared<std::vector<std::byte>>(voxels.size() * sizeof(float));
    std::memcpy(bytes->data(), voxels.data(), bytes->size());
    return std::make_shared<const img::Image>(img::PixelType::Float32, geometry, std::move(bytes));
}

// The ramp's value at a world point, worked out from the ramp's own layout.
std::optional<double> PlainRampValue(const Vec3& world) {
    int index[3];
    for (int a = 0; a < 3; ++a) {
        // Rounds halves up: 2.5 gives 3 and -0.5 gives 0. The range test comes before the cast
        // because converting a double that does not fit an int is undefined.
        const double rounded = std::floor(world[a] / kSpacing[a] + 0.5);
        if (rounded < 0 || rounded > kDim - 1) return std::nullopt;
        index[a] = static_cast<int>(rounded);
    }
    if (IsNonFiniteVoxel(index[0], index[1], index[2])) return std::nullopt;
    return Ramp(index[0], index[1], index[2]);
}

// Two passes over the values, so it shares nothing with the running sums under test.
VoxelStatistics PlainStatistics(const std::vector<Vec3>& points) {
    std::vector<double> values;
    for (const Vec3& point : points)
        if (const auto value = PlainRampValue(point)) values.push_back(*value);
    VoxelStatistics s;
    // With no readable voxel the result keeps its defaults; going on would call front() on an
    // empty vector and divide by zero.
    if (values.empty()) return s;
    s.count = static_cast<int>(values.size());
    s.minimum = s.maximum = values.front();
    double sum = 0.0;
    for (double v : values) {
        s.minimum = std::min(s.minimum, v);
        s.maximum = std::max(s.maximum, v);
        sum += v;
    }
    s.mean = sum / s.count;
    double squares = 0.0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    // Divides by the count, not by count - 1, so a single sample has a deviation of 0.
    s.standardDeviation = std::sqrt(squares / s.count);
    return s;
}

std::string Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals).toStdString();
}

std::vector<Vec3> LengthProfile(const Vec3& p0, const Vec3& p1) {
    std::vector<Vec3> points;
    // Both ends are included, with i / 23.0 running from 0 to 1. The double keeps the division
    // from truncating.
    for (int i = 0; i < 24; ++i) points.push_back(p0 + (p1 - p0) * (i / 23.0));
    return points;
}

std::string LengthExpected(const std::string& length, const Vec3& p0, const Vec3& p1) {
    const VoxelStatistics s = PlainStatistics(LengthProfile(p0, p1));
    return length + "  " + Fixed(s.minimum, 0) + " / " + Fixed(s.mean, 0) + " / " +
           Fixed(s.maximum, 0);
}

std::string RoiExpected(const std::string& area, RoiShape shape, const RoiFrame& frame) {
    // The positions come from RoiSamplePoints itself, so these expectations test the statistics
    // and the text. The positions are pinned in RoiGridAndCorners.
    const VoxelStatistics s = PlainStatistics(RoiSamplePoints(shape, frame, 32));
    return area + "\n" + Fixed(s.mean, 0) + " +/- " + Fixed(s.standardDeviation, 0) + "  [" +
           Fixed(s.minimum, 0) + ", " + Fixed(s.maximum, 0) + "]";
}

// The oblique slice plane: turned 30 degrees about z, its axes handed over unnormalised.
const double kCos30 = std::cos(M_PI / 6.0);
const double kSin30 = std::sin(M_PI / 6.0);
const Vec3 kX{kCos30, kSin30, 0.0};
const Vec3 kY{0.0, 0.0, 1.0};
const Vec3 kNormal = img::cross(kX, kY);
const Vec3 kRoiP0{1.5, 6.0, 12.0};

RoiFrame Frame(const Vec3& p0, double u, double v, double alongNormal) {
    // kX and kY have length 1, so u, v and alongNormal are distances in mm. With u = 4 and v = 2.5
    // the area is 10; using the axes scaled by 3 and 0.5 without normalising them would give 12 x
    // 1.25 = 15.
    return {p0, p0 + u * kX + v * kY + alongNormal * kNormal, 3.0 * kX, 0.5 * kY};
}

struct LabelCase {
    const char* name;
    // Takes the image as an argument because the table is built without one; the test passes it in
    // when the case runs.
    std::function<QString(const img::Image*)> label;
    std::string expected;
};

std::vector<LabelCase> LabelCases() {
    const Vec3 o{0, 0, 0};
    // The image ends at 11.85 in x and y and at 23.7 in z, so this point lies well outside.
    const Vec3 far{100, 100, 100};
    const RoiFrame rectangle = Frame(kRoiP0, 4.0, 2.5, 1.7);
    // Starts at the opposite corner and runs back over the same rectangle.
    const RoiFrame mirrored = Frame(kRoiP0 + 4.0 * kX + 2.5 * kY, -4.0, -2.5, 0.0);
    const RoiFrame flat = Frame(kRoiP0, 0.0, 0.0, 2.0);
    const RoiFrame line = Frame(kRoiP0, 4.0, 0.0, 0.0);
    const RoiFrame overNan = Frame(kNanWorld, 4.0, 2.5, 0.0);
    const RoiFrame outside = Frame(far, 4.0, 2.5, 0.0);
    // kRoiP0 falls on voxel (5, 20, 20), a finite one, so the optional holds a value: 202005.
    const double p0Value = *PlainRampValue(kRoiP0);
    const std::string at = Fixed(p0Value, 0);
    // The lengths come out whole: 9 + 16 + 144 = 169 gives 13, and 9 + 16 = 25 gives 5. The
    // ellipse area is 10 x pi / 4 = 7.85, shown as 7.9. When no sample hits the image, a length or
    // region label drops its statistics and keeps the length or area, while a probe shows two
    // dashes.
    return {
        {"LengthInsideHasItsProfile",
         [=](const img::Image* im) {
             return LengthLabelText(im, o, {3, 4, 12});
         },
         LengthExpected("13.00 mm", o, {3, 4, 12})},
        {"LengthOutsideIsTheLengthAlone",
         [=](const img::Image* im) {
             return LengthLabelText(im, far, far + Vec3{3, 4, 12});
         },
         "13.00 mm"},
        {"LengthWithoutImage",
         [=](const img::Image*) {
             return LengthLabelText(nullptr, o, {3, 4, 0});
         },
         "5.00 mm"},
        {"RightAngle",
         [](const img::Image*) {
             return AngleLabelText({1, 0, 0}, {}, {0, 1, 0});
         },
         "90.0 deg"},
        {"HalfRightAngle",
         [](const img::Image*) {
             return AngleLabelText({1, 0, 0}, {}, {1, 1, 0});
         },
         "45.0 deg"},
        {"StraightAngle",
         [](const img::Image*) {
             return AngleLabelText({1, 0, 0}, {}, {-1, 0, 0});
         },
         "180.0 deg"},
        {"ArmWithoutLength",
         [](const img::Image*) {
             // The second argument is the vertex, so the first arm has no length and no direction.
             // The label must still read 0.0.
             return AngleLabelText({2, 2, 2}, {2, 2, 2}, {0, 1, 0});
         },
         "0.0 deg"},
        {"DotJustAboveOne",
         [](const img::Image*) {
             return AngleLabelText({0.3, 0.3, 1}, {}, {0.6, 0.6, 2});
         },
         "0.0 deg"},
        {"ProbeReadsTheVoxel",
         [](const img::Image* im) {
             return ProbeLabelText(im, {0.3, 0.6, 1.2});
         },
         "20201"},
        {"ProbeOnNanVoxel", [](const img::Image* im) { return ProbeLabelText(im, kNanWorld); },
         "--"},
        {"ProbeOnInfiniteVoxel",
         [](const img::Image* im) {
             return ProbeLabelText(im, kNanWorld + Vec3{0.3, 0, 0});
         },
         "--"},
        {"ProbeOutside", [=](const img::Image* im) { return ProbeLabelText(im, far); }, "--"},
        {"RectangleIgnoresTheNormalOffset",
         [=](const img::Image* im) { return RoiLabelText(im, RoiShape::Rectangle, rectangle); },
         RoiExpected("10.0 mm2", RoiShape::Rectangle, rectangle)},
        {"EllipseIsAQuarterPiOfIt",
         [=](const img::Image* im) { return RoiLabelText(im, RoiShape::Ellipse, rectangle); },
         RoiExpected("7.9 mm2", RoiShape::Ellipse, rectangle)},
        {"NegativeExtentsMirror",
         [=](const img::Image* im) { return RoiLabelText(im, RoiShape::Rectangle, mirrored); },
         RoiExpected("10.0 mm2", RoiShape::Rectangle, mirrored)},
        {"ZeroExtentsSampleP0",
         [=](const img::Image* im) { return RoiLabelText(im, RoiShape::Rectangle, flat); },
         "0.0 mm2\n" + at + " +/- 0  [" + at + ", " + at + "]"},
        {"OneZeroExtentHasNoArea",
         [=](const img::Image* im) { return RoiLabelText(im, RoiShape::Ellipse, line); },
         RoiExpected("0.0 mm2", RoiShape::Ellipse, line)},
        {"NanVoxelInsideTheRegion",
         [=](const img::Image* im) { return RoiLabelText(im, RoiShape::Rectangle, overNan); },
         RoiExpected("10.0 mm2", RoiShape::Rectangle, overNan)},
        {"RegionOutside",
         [=](const img::Image* im) { return RoiLabelText(im, RoiShape::Rectangle, outside); },
         "10.0 mm2"},
    };
}

class MeasurementLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(MeasurementLabelTest, ShowsTheMeasuredValues) {
    static const auto image = MakeRampImage();
    EXPECT_EQ(GetParam().label(image.get()).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(RampImage, MeasurementLabelTest, testing::ValuesIn(LabelCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeasurementValuesTest, DotProductOverOneGivesZeroNotNan) {
    const Vec3 a = img::unitOrZero({0.3, 0.3, 1});
    const Vec3 b = img::unitOrZero({0.6, 0.6, 2});
    // Guards the premise: rounding must really push the dot product above 1, where acos gives NaN.
    // Otherwise the check below would pass without meeting that case.
    ASSERT_GT(img::dot(a, b), 1.0);
    EXPECT_EQ(MeasurementAngleDegrees({0.3, 0.3, 1}, {}, {0.6, 0.6, 2}), 0.0);
}

TEST(MeasurementValuesTest, RoiGridAndCorners) {
    const RoiFrame frame = Frame(kRoiP0, 4.0, 2.5, 1.7);
    const Vec3 x = kX;
    const Vec3 y = kY;
    const auto corners = RoiCornerPoints(frame);
    ASSERT_EQ(corners.size(), 4u);
    // The corners go round the outline: p0, along x, along both, along y. The 1.7 along the normal
    // appears in none of them, since the rectangle stays in the plane through p0.
    const Vec3 expected[4] = {kRoiP0, kRoiP0 + 4.0 * x, kRoiP0 + 4.0 * x + 2.5 * y,
                              kRoiP0 + 2.5 * y};
    for (int c = 0; c < 4; ++c)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(corners[c][a], expected[c][a], 1e-12) << c;

    EXPECT_EQ(RoiSamplePoints(RoiShape::Rectangle, frame, 32).size(), 1024u);
    // An ellipse fills pi / 4 of its rectangle, which is about 804 of 1024 cells; on this grid the
    // count is 812.
    EXPECT_EQ(RoiSamplePoints(RoiShape::Ellipse, frame, 32).size(), 812u);
    EXPECT_TRUE(RoiSamplePoints(RoiShape::Rectangle, frame, 1).empty());
    const auto quarters = RoiSamplePoints(RoiShape::Rectangle, frame, 2);
    ASSERT_EQ(quarters.size(), 4u);
    // Samples sit at cell centres, at 1/4 and 3/4 of each extent: 4 gives 1 and 3, and 2.5 gives
    // 0.625 and 1.875. The x position changes faster than y.
    const Vec3 q[4] = {kRoiP0 + 1.0 * x + 0.625 * y, kRoiP0 + 3.0 * x + 0.625 * y,
                       kRoiP0 + 1.0 * x + 1.875 * y, kRoiP0 + 3.0 * x + 1.875 * y};
    for (int c = 0; c < 4; ++c)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(quarters[c][a], q[c][a], 1e-12) << c;

    // A zero axis has no direction to normalise, so no region can be formed and both lists come
    // back empty.
    const RoiFrame noAxis{kRoiP0, kRoiP0 + x, x, {}};
    EXPECT_TRUE(RoiCornerPoints(noAxis).empty());
    EXPECT_TRUE(RoiSamplePoints(RoiShape::Ellipse, noAxis, 32).empty());
    EXPECT_NEAR(RoiAreaMm2(RoiShape::Rectangle, Frame(kRoiP0, -4.0, 2.5, -3.0)), 10.0, 1e-12);
    EXPECT_EQ(RoiAreaMm2(RoiShape::Rectangle, Frame(kRoiP0, 0.0, 2.5, 0.0)), 0.0);
}

struct RoundingCase {
    const char* name;
    Vec3 index;
    // Empty when the point is outside the image or its voxel is not finite.
    std::optional<double> expected;
};

class VoxelRoundingTest : public testing::TestWithParam<RoundingCase> {};

// A world point whose continuous index is exactly the one asked for: the round trip through the
// inverse direction matrix can land one ulp off, so the point is nudged onto it.
Vec3 WorldOnIndex(const img::ImageGeometry& geometry, const Vec3& index) {
    Vec3 world = geometry.indexToWorld(index);
    // The cap ends the loop if no double maps exactly onto the index; the calling test asserts
    // that the point did land on it.
    for (int step = 0; step < 64 && geometry.worldToIndex(world) != index; ++step) {
        const Vec3 at = geometry.worldToIndex(world);
        // Each axis that is off moves by one representable double towards its target. The 1e9
        // bounds just give nextafter a direction.
        for (int a = 0; a < 3; ++a)
            if (at[a] != index[a])
                world[a] = std::nextafter(world[a], at[a] < index[a] ? 1e9 : -1e9);
    }
    return world;
}

TEST_P(VoxelRoundingTest, RoundsHalvesUpAndNeverClamps) {
    static const auto image = MakeRampImage();
    const Vec3 world = WorldOnIndex(image->geometry(), GetParam().index);
    ASSERT_EQ(image->geometry().worldToIndex(world), GetParam().index);
    // A marker the ramp never produces, since its values start at 0. It must survive a read that
    // finds no value.
    double value = -7.0;
    const bool has = SampleVoxelValue(image.get(), world, value);
    ASSERT_EQ(has, GetParam().expected.has_value());
    EXPECT_EQ(value, GetParam().expected.value_or(-7.0));
}

// Halves go up, not to even and not away from zero: 2.5 reads voxel 3, and -0.5 reads voxel 0
// where std::round would give -1. An index of 39.5 rounds to 40, past the last voxel, and gives no
// value instead of being pulled back to 39.
INSTANTIATE_TEST_SUITE_P(
    RampImage, VoxelRoundingTest,
    testing::Values(RoundingCase{"HalfGoesUpInX", {2.5, 1, 1}, Ramp(3, 1, 1)},
                    RoundingCase{"HalfGoesUpInY", {1, 2.5, 1}, Ramp(1, 3, 1)},
                    RoundingCase{"HalfGoesUpInZ", {1, 1, 2.5}, Ramp(1, 1, 3)},
                    RoundingCase{"MinusHalfIsVoxelZero", {-0.5, -0.5, -0.5}, Ramp(0, 0, 0)},
                    RoundingCase{"BelowMinusHalfIsOutside", {-0.75, 1, 1}, std::nullopt},
                    RoundingCase{"JustBeforeTheLastEdge", {39.25, 1, 1}, Ramp(39, 1, 1)},
                    RoundingCase{"LastEdgeInXIsOutside", {39.5, 1, 1}, std::nullopt},
                    RoundingCase{"LastEdgeInZIsOutside", {1, 1, 39.5}, std::nullopt},
                    RoundingCase{"NanVoxel", {10, 10, 10}, std::nullopt},
                    RoundingCase{"InfiniteVoxel", {11, 10, 10}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoxelSamplingTest, NoImageGivesNoValue) {
    double value = 5.0;
    EXPECT_FALSE(SampleVoxelValue(nullptr, {}, value));
    EXPECT_EQ(value, 5.0);
    const VoxelStatistics none = SampleStatistics(nullptr, {{0, 0, 0}});
    EXPECT_EQ(none.count, 0);
}

class VoxelStatisticsTest : public testing::TestWithParam<std::vector<Vec3>> {};

TEST_P(VoxelStatisticsTest, MatchesAPlainLoop) {
    static const auto image = MakeRampImage();
    const VoxelStatistics actual = SampleStatistics(image.get(), GetParam());
    const VoxelStatistics expected = PlainStatistics(GetParam());
    // Count, minimum and maximum involve no rounding, so they must match exactly. Mean and
    // deviation are summed in a different way and get tolerances that grow with their size.
    EXPECT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.minimum, expected.minimum);
    EXPECT_EQ(actual.maximum, expected.maximum);
    EXPECT_NEAR(actual.mean, expected.mean, 1e-9 * (1.0 + std::abs(expected.mean)));
    EXPECT_NEAR(actual.standardDeviation, expected.standardDeviation,
                1e-6 * (1.0 + expected.standardDeviation));
}

std::vector<Vec3> WithOutsidePoints(std::vector<Vec3> points) {
    // x = -1 lies near index -3.3 and z = 24 at index 40, both beyond the range 0 to 39, so
    // neither point may count.
    points.push_back({-1, 0, 0});
    points.push_back({0, 0, 24});
    return points;
}

INSTANTIATE_TEST_SUITE_P(
    RampImage, VoxelStatisticsTest,
    testing::Values(std::vector<Vec3>{}, std::vector<Vec3>{{50, 50, 50}},
                    LengthProfile({0, 0, 0}, {3, 4, 12}),
                    RoiSamplePoints(RoiShape::Rectangle, Frame(kRoiP0, 4.0, 2.5, 1.7), 32),
                    RoiSamplePoints(RoiShape::Ellipse, Frame(kRoiP0, -4.0, 2.5, 0.0), 32),
                    WithOutsidePoints(RoiSamplePoints(RoiShape::Rectangle,
                                                      Frame(kNanWorld, 4.0, 2.5, 0.0), 32))));

TEST(VoxelStatisticsTest, NanVoxelInTheRegionIsLeftOut) {
    const auto image = MakeRampImage();
    const auto points = RoiSamplePoints(RoiShape::Rectangle, Frame(kNanWorld, 4.0, 2.5, 0.0), 32);
    const VoxelStatistics statistics = SampleStatistics(image.get(), points);
    EXPECT_GT(statistics.count, 0);
    // The region lies wholly inside the image, so samples missing from the 32 x 32 = 1024 must be
    // those that fell on non-finite voxels.
    EXPECT_LT(statistics.count, 1024);
    EXPECT_TRUE(std::isfinite(statistics.mean));
    EXPECT_TRUE(std::isfinite(statistics.standardDeviation));
}

}  // namespace
}  // namespace velk
