/*
 * Checks the point lists a TransferFunction keeps and the functions transferFunctionPreset gives
 * for modes 0 to 7 and just outside them. Scalar and gradient opacity share one point type, so
 * opacityAt turns either list into the opacity at a single value. That lets the preset tests state
 * bounds at chosen values without fixing each preset's exact points. The tests share no state and
 * can run in any order.
 */
#include "imaging/core/TransferFunction.h"
#include "imaging/core/TransferFunctionPresets.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace velk::img {
namespace {

TEST(TransferFunctionTest, KeepsPointsSortedAndReplacesAPointAtTheSameValue) {
    TransferFunction function;
    function.addScalarOpacityPoint(100.0, 0.5);
    function.addScalarOpacityPoint(-50.0, 0.0);
    function.addScalarOpacityPoint(100.0, 0.8);
    function.addColourPoint(3.0, 1, 1, 1);
    function.addColourPoint(1.0, 0, 0, 0);
    // The value 100 was added first and again last: its 0.8 replaces the 0.5 and it ends up behind
    // -50, leaving two points.
    const std::vector<TransferFunction::OpacityPoint> opacity{{-50.0, 0.0}, {100.0, 0.8}};
    EXPECT_EQ(function.scalarOpacityPoints(), opacity);
    ASSERT_EQ(function.colourPoints().size(), 2u);
    EXPECT_EQ(function.colourPoints()[0].x, 1.0);
    EXPECT_TRUE(function.gradientOpacityPoints().empty());
}

// The opacity of a function at x, interpolated between its points as VTK does.
double opacityAt(const std::vector<TransferFunction::OpacityPoint>& points, double x) {
    // An empty list has no front(), so callers need at least one point.
    if (x <= points.front().x) return points.front().opacity;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (x <= points[i].x) {
            // Here points[i - 1].x < x <= points[i].x, as the earlier checks failed, so the
            // divisor is above zero. Between {-50, 0} and {100, 0.8}, x = 25 gives t = 75 / 150 =
            // 0.5 and opacity 0.4.
            const double t = (x - points[i - 1].x) / (points[i].x - points[i - 1].x);
            return points[i - 1].opacity + t * (points[i].opacity - points[i - 1].opacity);
        }
    }
    return points.back().opacity;
}

TEST(TransferFunctionPresetTest, EveryModeIsItsOwnFunctionWithAllThreeParts) {
    std::vector<TransferFunction> presets;
    for (int mode = 0; mode <= 7; ++mode) {
        const TransferFunction preset = transferFunctionPreset(mode, {-1000.0, 3000.0});
        EXPECT_FALSE(preset.colourPoints().empty()) << mode;
        EXPECT_GE(preset.scalarOpacityPoints().size(), 2u) << mode;
        EXPECT_FALSE(preset.gradientOpacityPoints().empty()) << mode;
        // Comparing with each earlier preset covers all 28 pairs; a failure names the later mode
        // of the two.
        for (const TransferFunction& earlier : presets) {
            EXPECT_FALSE(preset == earlier) << mode;
        }
        presets.push_back(preset);
    }
}

// Both bounds are inclusive, so 0.0 to 0.0 demands exactly zero opacity.
struct TissueCase {
    int mode;
    double hounsfield;
    double minOpacity;
    double maxOpacity;
};

// Air never hides the anatomy; bone and enamel always show.
TEST(TransferFunctionPresetTest, CtModesHideAirAndShowBoneAndEnamel) {
    const std::vector<TissueCase> cases = {
        {0, -1000, 0.0, 0.0}, {0, 1200, 0.5, 1.0}, {0, 2500, 0.7, 1.0}, {1, -1000, 0.0, 0.0},
        {1, 2500, 0.5, 1.0},  {2, -900, 0.0, 0.0}, {2, 1200, 0.5, 1.0}, {3, -900, 0.0, 0.0},
        {4, 40, 0.0, 0.0},    {4, 1200, 0.5, 1.0}, {5, 40, 0.0, 0.0},   {5, 2500, 0.7, 1.0},
        {6, -1000, 0.0, 0.0}, {6, 1200, 0.5, 1.0},
    };
    // The range {0, 1} is far from the tested values, so the bounds hold only if these modes place
    // their points without regard to the image range.
    for (const TissueCase& c : cases) {
        const double opacity =
            opacityAt(transferFunctionPreset(c.mode, {0, 1}).scalarOpacityPoints(), c.hounsfield);
        EXPECT_GE(opacity, c.minOpacity) << c.mode << " " << c.hounsfield;
        EXPECT_LE(opacity, c.maxOpacity) << c.mode << " " << c.hounsfield;
    }
}

TEST(TransferFunctionPresetTest, BoneEdgeModeShowsOnlyWhereTheValueChanges) {
    // In these lists x is the gradient, not the scalar value, so 0.0 stands for a uniform region.
    const auto edge = transferFunctionPreset(5, {}).gradientOpacityPoints();
    EXPECT_EQ(opacityAt(edge, 0.0), 0.0);
    EXPECT_GT(opacityAt(edge, 500.0), 0.9);
    const auto flat = transferFunctionPreset(4, {}).gradientOpacityPoints();
    EXPECT_EQ(opacityAt(flat, 0.0), 1.0);
}

TEST(TransferFunctionPresetTest, GenericModeSpansTheImageRange) {
    const TransferFunction preset = transferFunctionPreset(7, {100.0, 4195.0});
    EXPECT_EQ(preset.colourPoints().front().x, 100.0);
    EXPECT_EQ(preset.colourPoints().back().x, 4195.0);
    EXPECT_EQ(opacityAt(preset.scalarOpacityPoints(), 100.0), 0.0);
    EXPECT_GT(opacityAt(preset.scalarOpacityPoints(), 4195.0), 0.5);
    // A flat image still gets a rising ramp.
    const TransferFunction flat = transferFunctionPreset(7, {5.0, 5.0});
    // A ramp taken straight from the range would have both ends at 5.0, which the strict
    // comparison rejects.
    EXPECT_LT(flat.scalarOpacityPoints().front().x, flat.scalarOpacityPoints().back().x);
}

TEST(TransferFunctionPresetTest, ModesOutsideTheTableGiveTheCtDefault) {
    const TransferFunction ctDefault = transferFunctionPreset(0, {});
    EXPECT_EQ(transferFunctionPreset(-1, {}), ctDefault);
    EXPECT_EQ(transferFunctionPreset(8, {}), ctDefault);
}

}  // namespace
}  // namespace velk::img
