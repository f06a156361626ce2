/*
 * Checks the vector arithmetic behind the MPR planes: normalising, building orthonormal bases,
 * testing that three planes are orthogonal and turning two of them about the third's normal. Exact
 * comparisons mark results that must come back untouched or zeroed, while near comparisons allow
 * for the rounding of sine and cosine. The last test joins the pieces on planes taken from a real
 * slice stack and measures the turn as it would look on the screen.
 */
#include "viewer/mpr/PlaneVectorGeometry.h"

#include "imaging/core/SliceStack.h"

#include "testsupport/ExpectNearVec3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

using img::Vec3;

using test::ExpectNear;

// Axial, coronal and sagittal at index 0, 1 and 2, with the normals z, -y and x by axisX cross
// axisY.
MprPlaneBases Standard() {
    return {PlaneBasis{{1, 0, 0}, {0, 1, 0}}, PlaneBasis{{1, 0, 0}, {0, 0, 1}},
            PlaneBasis{{0, 1, 0}, {0, 0, 1}}};
}

TEST(PlaneVectorGeometry, NormalizeVec3) {
    struct Case {
        Vec3 in, out;
    };
    // Lengths up to and including 1e-8 count as zero, while 2e-8 is already scaled to a unit
    // vector.
    for (const Case& c :
         {Case{{0, 0, 0}, {0, 0, 0}}, Case{{1e-9, 0, 0}, {0, 0, 0}}, Case{{1e-8, 0, 0}, {0, 0, 0}},
          Case{{3, 0, 4}, {0.6, 0, 0.8}}, Case{{0, -2e-8, 0}, {0, -1, 0}}}) {
        EXPECT_EQ(NormalizeVec3(c.in), c.out);
    }
}

TEST(PlaneVectorGeometry, OrthonormalBasisAndValidity) {
    // The second axis loses its part along the first: (1, 1, 0) minus (1, 0, 0) leaves (0, 1, 0).
    const PlaneBasis b = OrthonormalBasis({2, 0, 0}, {1, 1, 0});
    EXPECT_EQ(b.axisX, (Vec3{1, 0, 0}));
    EXPECT_EQ(b.axisY, (Vec3{0, 1, 0}));
    EXPECT_TRUE(IsPlaneBasisValid(b));
    // Parallel axes and a zero first axis both give two zero axes, so a half-valid basis is never
    // returned.
    for (const PlaneBasis& degenerate :
         {OrthonormalBasis({2, 0, 0}, {-4, 0, 0}), OrthonormalBasis({0, 0, 0}, {0, 1, 0})}) {
        EXPECT_EQ(degenerate.axisX, (Vec3{}));
        EXPECT_EQ(degenerate.axisY, (Vec3{}));
        EXPECT_FALSE(IsPlaneBasisValid(degenerate));
    }
    EXPECT_FALSE(IsPlaneBasisValid({{NAN, 0, 0}, {0, 1, 0}}));
    const MprPlaneBases made =
        MakePlaneBases({{2, 0, 0}, {1, 1, 0}}, {{0, 0, 3}, {1, 0, 1}}, {{0, 1, 0}, {0, 0, 0}});
    EXPECT_EQ(made[1].axisY, (Vec3{1, 0, 0}));
    EXPECT_FALSE(IsPlaneBasisValid(made[2]));
}

TEST(PlaneVectorGeometry, AreMprPlanesOrthogonal) {
    EXPECT_TRUE(AreMprPlanesOrthogonal(Standard(), 0.001));
    MprPlaneBases tilted = Standard();
    // The tilt gives the coronal normal a part of sin 0.1, about 0.0998, along the axial normal,
    // far above the tolerance.
    tilted[1].axisY = RotateVectorAboutAxis(tilted[1].axisY, {1, 0, 0}, 0.1);
    EXPECT_FALSE(AreMprPlanesOrthogonal(tilted, 0.001));
    MprPlaneBases spun = Standard();  // about its own normal: still orthogonal
    spun[0].axisX = RotateVectorAboutAxis(spun[0].axisX, {0, 0, 1}, 0.3);
    spun[0].axisY = RotateVectorAboutAxis(spun[0].axisY, {0, 0, 1}, 0.3);
    EXPECT_TRUE(AreMprPlanesOrthogonal(spun, 0.001));
    // Zero normals have zero dot products and so pass as orthogonal; a caller that needs real
    // planes must check IsPlaneBasisValid as well.
    const MprPlaneBases zeros{};
    EXPECT_TRUE(AreMprPlanesOrthogonal(zeros, 0.001));
    EXPECT_FALSE(IsPlaneBasisValid(zeros[0]));
}

TEST(PlaneVectorGeometry, RotateVectorAboutAxis) {
    ExpectNear(RotateVectorAboutAxis({1, 0, 0}, {0, 0, 1}, M_PI / 2), {0, 1, 0}, 1e-12);
    // Carrying out this turn would leave 5e-9 in y, so exact equality shows that tiny angles
    // return the input itself. A zero axis does the same.
    EXPECT_EQ(RotateVectorAboutAxis({1, 0, 0}, {0, 0, 1}, 5e-9), (Vec3{1, 0, 0}));
    EXPECT_EQ(RotateVectorAboutAxis({1, 0, 0}, {0, 0, 0}, 1.0), (Vec3{1, 0, 0}));
    ExpectNear(RotateVectorAboutAxis({1, 2, 3}, {0, 0, 5}, M_PI), {-1, -2, 3}, 1e-12);
}

TEST(PlaneVectorGeometry, RotateMprBasis) {
    MprPlaneBases bases = Standard();
    // The turn is about plane 0's own normal, z, so plane 0 stays as it is, the coronal x axis
    // goes to y and the sagittal y axis to -x.
    ASSERT_TRUE(RotateMprBasis(bases, 0, M_PI / 2));
    EXPECT_EQ(bases[0].axisX, (Vec3{1, 0, 0}));
    EXPECT_EQ(bases[0].axisY, (Vec3{0, 1, 0}));
    ExpectNear(bases[1].axisX, {0, 1, 0}, 1e-12);
    ExpectNear(bases[1].axisY, {0, 0, 1}, 1e-12);
    ExpectNear(bases[2].axisX, {-1, 0, 0}, 1e-12);
    MprPlaneBases parallel = Standard();
    // Parallel axes leave plane 0 without a normal to turn about. The call must then return false
    // and leave all three bases unchanged, not just the faulty one.
    parallel[0].axisY = {2, 0, 0};
    const MprPlaneBases before = parallel;
    EXPECT_FALSE(RotateMprBasis(parallel, 0, 0.5));
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(parallel[p].axisX, before[p].axisX);
        EXPECT_EQ(parallel[p].axisY, before[p].axisY);
    }
}

// Where plane `other` cuts plane `own`, as a widget direction (x right, y down) in own's view.
double GuideAngleInWidget(const PlaneBasis& own, const PlaneBasis& other) {
    const Vec3 line =
        NormalizeVec3(img::cross(NormalizeVec3(img::cross(own.axisX, own.axisY)),
                                 NormalizeVec3(img::cross(other.axisX, other.axisY))));
    // The sign of the y part flips because widget y points down. For the standard bases the
    // coronal line in the axial view is (1, 0, 0), angle 0, and the sagittal line is (0, 1, 0),
    // angle -pi/2.
    return std::atan2(-img::dot(own.axisY, line), img::dot(own.axisX, line));
}

// The layer's standard planes, one clockwise on-screen turn of the axial guides, and the
// rotation that the window applies to the other planes (the negated increment).
TEST(PlaneVectorGeometry, ClockwiseTurnOfTheLayersAxialGuides) {
    const img::ImageGeometry box({0, 0, 0}, img::Mat3::identity(), {0.4, 0.4, 0.3}, {9, 9, 9});
    const auto basisOf = [&](img::ViewDirection d) {
        // Only the axis directions are used, so any slice of the stack would do.
        const img::PlaneGeometry p = img::SliceStack::standard(box, d).plane(0);
        return PlaneBasis{p.u(), p.v()};
    };
    MprPlaneBases bases =
        MakePlaneBases(basisOf(img::ViewDirection::Axial), basisOf(img::ViewDirection::Coronal),
                       basisOf(img::ViewDirection::Sagittal));
    ASSERT_TRUE(AreMprPlanesOrthogonal(bases, 0.001));
    const double increment = 0.1745;  // positive: clockwise on the screen
    const double coronalBefore = GuideAngleInWidget(bases[0], bases[1]);
    const double sagittalBefore = GuideAngleInWidget(bases[0], bases[2]);
    ASSERT_TRUE(RotateMprBasis(bases, 0, -increment));
    // With widget y down, a clockwise turn raises atan2 by the increment (lines: modulo pi).
    const auto turned = [](double after, double before) {
        // Folds the difference into -pi/2 to pi/2, as a jump of atan2 would spoil it: from 3.1 to
        // -3.0087 the raw difference is -6.1087, which folds to 0.1745.
        return std::remainder(after - before, M_PI);
    };
    EXPECT_NEAR(turned(GuideAngleInWidget(bases[0], bases[1]), coronalBefore), increment, 1e-12);
    EXPECT_NEAR(turned(GuideAngleInWidget(bases[0], bases[2]), sagittalBefore), increment, 1e-12);
    EXPECT_TRUE(AreMprPlanesOrthogonal(bases, 1e-12));
}

}  // namespace
}  // namespace velk
