#include "imaging/core/SliceStack.h"

#include "testsupport/ExpectNearVec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velk::img {
namespace {

constexpr double kEps = 1e-9;

using test::ExpectNear;

// The patient direction a screen axis points to (LPS: +x left, +y posterior, +z superior).
char Letter(const Vec3& d) {
    const double ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
    if (ax >= ay && ax >= az) return d.x > 0 ? 'L' : 'R';
    if (ay >= az) return d.y > 0 ? 'P' : 'A';
    return d.z > 0 ? 'S' : 'I';
}

// Screen edges: left, right, top, bottom.
std::string Letters(const PlaneGeometry& p) {
    return {Letter(-p.u()), Letter(p.u()), Letter(p.v()), Letter(-p.v())};
}

// 4 x 5 x 6 voxels, spacing 0.5 x 0.25 x 2.
ImageGeometry Box(const Mat3& direction = Mat3::identity()) {
    return ImageGeometry({10, 20, 30}, direction, {0.5, 0.25, 2.0}, {4, 5, 6});
}

TEST(SliceStack, StandardPlanesLettersNormalsAndCounts) {
    struct Case {
        ViewDirection direction;
        const char* letters;
        Vec3 normal;
        int count;
        double step;
        double width, height;
    };
    const Case cases[] = {
        {ViewDirection::Axial, "RLAP", {0, 0, -1}, 6, 2.0, 2.0, 1.25},
        {ViewDirection::Coronal, "RLSI", {0, -1, 0}, 5, 0.25, 2.0, 12.0},
        {ViewDirection::Sagittal, "APSI", {1, 0, 0}, 4, 0.5, 1.25, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        const SliceStack stack = SliceStack::standard(Box(), c.direction);
        const PlaneGeometry p = stack.plane(0);
        EXPECT_EQ(Letters(p), c.letters);
        ExpectNear(p.normal(), c.normal);
        ExpectNear(cross(p.u(), p.v()), p.normal());
        EXPECT_EQ(stack.count(), c.count);
        EXPECT_DOUBLE_EQ(stack.step(), c.step);
        EXPECT_NEAR(p.width(), c.width, kEps);
        EXPECT_NEAR(p.height(), c.height, kEps);
    }
}

TEST(SliceStack, SlicesRunFromTheMinusNormalEndThroughVoxelCentres) {
    const ImageGeometry box = Box();
    const SliceStack axial = SliceStack::standard(box, ViewDirection::Axial);
    // n = -z: slice 0 is the top layer (k = 5), the last slice the bottom one.
    EXPECT_NEAR(axial.plane(0).signedDistance(box.indexToWorld({1, 1, 5})), 0.0, kEps);
    EXPECT_NEAR(axial.plane(5).signedDistance(box.indexToWorld({3, 2, 0})), 0.0, kEps);
    EXPECT_EQ(axial.nearestSlice(box.indexToWorld({0, 0, 4})), 1);
    // Every plane shares the first one's frame: a point keeps its plane coordinates.
    const Vec3 p = box.indexToWorld({2, 3, 1});
    const Vec2 a = axial.plane(0).map(p), b = axial.plane(4).map(p);
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    // The plane covers the box from its lower-left corner.
    EXPECT_NEAR(axial.plane(0).map(box.corners()[0]).x, 0.0, kEps);
}

TEST(SliceStack, StandardPlanesFollowAFlippedAndPermutedBox) {
    // Axis 0 runs posterior-to-anterior, axis 1 along z, axis 2 right-to-left.
    const ImageGeometry box = Box(Mat3({0, -1, 0}, {0, 0, 1}, {1, 0, 0}));
    const SliceStack axial = SliceStack::standard(box, ViewDirection::Axial);
    EXPECT_EQ(Letters(axial.plane(0)), "RLAP");
    EXPECT_EQ(axial.count(), 5);
    EXPECT_DOUBLE_EQ(axial.step(), 0.25);
    const SliceStack sagittal = SliceStack::standard(box, ViewDirection::Sagittal);
    EXPECT_EQ(Letters(sagittal.plane(0)), "APSI");
    EXPECT_EQ(sagittal.count(), 6);
}

TEST(SliceStack, NearestSliceRoundsAndClamps) {
    const SliceStack stack(PlaneGeometry({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 10, 10), 2.0, 5);
    struct Case {
        double z;
        int slice;
    };
    for (const Case c : {Case{0.0, 0}, Case{0.9, 0}, Case{1.1, 1}, Case{7.0, 4}, Case{8.0, 4},
                         Case{50.0, 4}, Case{-3.0, 0}}) {
        EXPECT_EQ(stack.nearestSlice({3, 4, c.z}), c.slice) << c.z;
    }
    EXPECT_DOUBLE_EQ(stack.sliceOf({0, 0, 5.0}), 2.5);
}

// A 4 x 3 radiograph whose top row (row 0) is marked; where its pixels land on screen.
TEST(SliceStack, OriginalPlanesPutTheTopRowWhereTheFlagsSay) {
    // DICOM-like: columns run +x, rows run down the patient (-z).
    const ImageGeometry box({0, 0, 0}, Mat3({1, 0, 0}, {0, 0, -1}, {0, 1, 0}), {0.5, 0.25, 1},
                            {4, 3, 1});
    struct Case {
        bool mirror, flip;
        bool topRowAtTop, firstColumnAtLeft;
    };
    const Case cases[] = {
        {false, false, true, true},  // as stored
        {true, false, true, false},  // mirrored left-right
        {false, true, false, true},  // flipped top-bottom
        {true, true, false, false},  // turned by 180 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mirror) + std::to_string(c.flip));
        const SliceStack stack = SliceStack::original(box, c.mirror == c.flip, c.flip);
        const PlaneGeometry p = stack.plane(0);
        EXPECT_EQ(stack.count(), 1);
        ExpectNear(cross(p.u(), p.v()), p.normal());
        const Vec2 topLeftPixel = p.map(box.indexToWorld({0, 0, 0}));
        const Vec2 bottomRightPixel = p.map(box.indexToWorld({3, 2, 0}));
        EXPECT_EQ(topLeftPixel.y > bottomRightPixel.y, c.topRowAtTop);
        EXPECT_EQ(topLeftPixel.x < bottomRightPixel.x, c.firstColumnAtLeft);
        // Plane coordinates of the stored top-left pixel centre, with the plane 2 x 0.75 mm.
        EXPECT_NEAR(topLeftPixel.x, c.firstColumnAtLeft ? 0.25 : 1.75, kEps);
        EXPECT_NEAR(topLeftPixel.y, c.topRowAtTop ? 0.625 : 0.125, kEps);
        EXPECT_NEAR(p.signedDistance(box.origin()), 0.0, kEps);
    }
}

TEST(SliceStack, ReorientedCoversTheBoxWithTheCentreOnASlice) {
    const ImageGeometry box = Box();
    const Vec3 centre = box.indexToWorld({1.3, 2.2, 3.7});
    const Vec3 u = unit({1, 0, 1});
    const Vec3 v{0, 1, 0};
    const SliceStack stack = SliceStack::reoriented(centre, u, v, box);
    const Vec3 n = stack.normal();
    ExpectNear(n, unit(cross(u, v)));
    EXPECT_NEAR(stack.step(), box.spacingAlong(n), kEps);
    const double k = stack.sliceOf(centre);
    EXPECT_NEAR(k, std::round(k), 1e-9);
    // Every plane crosses the box and one step further out would not.
    double low = 1e9, high = -1e9;
    for (const Vec3& corner : box.corners()) {
        low = std::min(low, stack.sliceOf(corner));
        high = std::max(high, stack.sliceOf(corner));
    }
    EXPECT_GE(0, low);
    EXPECT_LT(-1, low);
    EXPECT_LE(stack.count() - 1, high);
    EXPECT_GT(stack.count(), high);
}

}  // namespace
}  // namespace velk::img
