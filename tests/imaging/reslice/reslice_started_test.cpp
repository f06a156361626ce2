/*
 * Checks that a reslice started on other threads and collected later gives the picture of a direct
 * call. Reslicer::startReslice returns a PendingReslice that holds the picture until take() hands
 * it over, once. Since threads may still be writing, a handle that is dropped or assigned over has
 * to wait for them before the pixels go away.
 */
#include "reslice_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk::img {
namespace {

// 96^3 voxels of 1 mm holding a smooth pattern, enough rows for every reslice thread.
ImagePtr Pattern() {
    return test::MakeImage(PixelType::Int16,
                           ImageGeometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {96, 96, 96}),
                           [](int i, int j, int k) { return (i * 3 + j * 5 + k * 7) % 256; });
}

TEST(ResliceStarted, TakesThePictureAResliceInPlaceMakes) {
    const ImagePtr image = Pattern();
    const ResliceRequest straight =
        test::ViewThrough(*image, {48, 48, 48}, {1, 0, 0}, {0, 1, 0}, 120, 90, 1.3);
    ResliceRequest slab = straight;
    slab.slabMethod = SlabMethod::Maximum;
    // 41 samples per pixel, from z = 28 to 68 and so within the image, give the threads more work
    // than a single plane.
    slab.slabHalfSamples = 20;
    ResliceRequest oblique =
        test::ViewThrough(*image, {48, 48, 48}, unit(Vec3{1, 1, 0}), {0, 0, 1}, 100, 100, 0.8);
    oblique.interpolation = Interpolation::Linear;
    oblique.slabMethod = SlabMethod::Mean;
    oblique.slabHalfSamples = 4;
    ResliceRequest noImage = straight;
    noImage.image = nullptr;
    ResliceRequest noSize = straight;
    noSize.size = QSize();
    const std::pair<const char*, ResliceRequest> cases[] = {
        {"straight", straight}, {"slab", slab},      {"oblique mean", oblique},
        {"no image", noImage},  {"no size", noSize},
    };
    for (const auto& [name, request] : cases) {
        const QImage inPlace = Reslicer::reslice(request);
        PendingReslice pending = Reslicer::startReslice(request);
        // True even without an image or a size: it tells whether the picture has been taken yet,
        // not whether there is anything to see.
        EXPECT_TRUE(pending.holdsPicture()) << name;
        const QImage started = pending.take();
        EXPECT_FALSE(pending.holdsPicture()) << name;
        EXPECT_EQ(started, inPlace) << name;
    }
}

TEST(ResliceStarted, WritesIntoTheRecycledPictureAndWaitsWhenDroppedUntaken) {
    const ImagePtr image = Pattern();
    ResliceRequest request =
        test::ViewThrough(*image, {48, 48, 48}, {1, 0, 0}, {0, 1, 0}, 96, 96, 1.0);
    request.slabMethod = SlabMethod::Maximum;
    request.slabHalfSamples = 30;
    QImage picture = Reslicer::reslice(request);
    const uchar* bits = picture.constBits();
    // The recycled picture is moved in so that it has no other holder. The equal address below
    // shows that the threads wrote into it.
    picture = Reslicer::startReslice(request, std::move(picture)).take();
    EXPECT_EQ(picture.constBits(), bits);
    // Dropped, and moved over, before anybody takes them: the threads' writes must end first
    // (the sanitizers' run sees it when they do not).
    for (int repeat = 0; repeat < 20; ++repeat) {
        // Repeated because how far the threads have got differs from run to run.
        PendingReslice first = Reslicer::startReslice(request);
        // Assigns over a reslice that may still be running, so its writes have to end before its
        // picture is released.
        first = Reslicer::startReslice(request);
        PendingReslice moved(std::move(first));
        EXPECT_FALSE(first.holdsPicture());
        EXPECT_TRUE(moved.holdsPicture());
        { PendingReslice dropped = Reslicer::startReslice(request); }
        // The running work must survive the change of handle: the picture comes out whole from the
        // object it was moved to.
        EXPECT_EQ(moved.take(), picture);
    }
}

}  // namespace
}  // namespace velk::img
