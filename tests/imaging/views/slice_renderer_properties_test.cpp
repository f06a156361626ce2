/*
 * Drives a slice renderer without a widget and reads single pixels of its picture to tell which
 * slices went into it. The test volumes hold values from 0 to 255 under a level window that paints
 * them as that same grey, so an expected grey follows from the voxel values. Slab settings go in
 * as properties on the plane node and take effect with the next update, either made in place by
 * sendUpdateSlice or started by startPictureUpdate and collected later through picture or
 * updatePicture.
 */
#include "imaging/views/SliceRenderer.h"

#include "reslice_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk::img {
namespace {

// 5x5x5 voxels of 1 mm: slice k holds 10 k, voxel (2,2,k) holds 100 + 2 k.
ImagePtr BrightVoxelPerSlice() {
    return test::MakeImage(
        PixelType::Int16, ImageGeometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {5, 5, 5}),
        [](int i, int j, int k) { return i == 2 && j == 2 ? 100 + 2 * k : 10 * k; });
}

// Sets up the middle slice in a 5 x 5 view, one pixel per voxel. The order matters: the navigator
// needs geometry and direction before update makes the current plane, and fit needs both that
// plane and the viewport size.
struct Fixture {
    Fixture() {
        node->setImage(image);
        node->setProperty("levelwindow", LevelWindow(127.5, 255));
        renderer.setImageNode(node);
        renderer.navigator().setInputGeometry(image->geometry());
        renderer.navigator().setViewDirection(ViewDirection::Original);
        renderer.navigator().update();
        renderer.camera().setViewportSize(5, 5);
        renderer.camera().fit(renderer.currentPlane());
    }
    // The picture pixel that shows the bright column of the current slice.
    int brightGrey() const {
        // Display y counts up from the bottom and picture rows count down from the top, hence 5 -
        // y. The middle voxel lies at display (2.5, 2.5), which truncates to pixel (2, 2).
        const Vec2 display = renderer.worldToDisplay({2, 2, renderer.currentPlane().origin().z});
        return qRed(
            renderer.picture().pixel(static_cast<int>(display.x), static_cast<int>(5 - display.y)));
    }
    ImagePtr image = BrightVoxelPerSlice();
    DataNodePtr node = std::make_shared<DataNode>("image");
    SliceRenderer renderer;
};

TEST(SliceRenderer, SlabPropertiesOnThePlaneNodeReadBackAndDriveTheReslice) {
    Fixture f;
    const DataNodePtr& plane = f.renderer.currentWorldPlaneGeometryNode();
    ASSERT_NE(plane, nullptr);
    plane->setProperty(SliceRenderer::kThickSlices, 1);
    plane->setProperty(SliceRenderer::kThickSlicesNum, 2);
    plane->setProperty(SliceRenderer::kThickSlicesShowArea, true);
    EXPECT_EQ(plane->get<int>("reslice.thickslices"), 1);
    EXPECT_EQ(plane->get<int>("reslice.thickslices.num"), 2);
    EXPECT_EQ(plane->get<bool>("reslice.thickslices.showarea"), true);

    // The middle slice is 2; a maximum over slices 0 .. 4.
    ASSERT_EQ(f.renderer.navigator().stepper().pos(), 2);
    f.renderer.sendUpdateSlice();
    ASSERT_EQ(f.renderer.picture().size(), QSize(5, 5));
    EXPECT_EQ(f.brightGrey(), 108);

    plane->setProperty(SliceRenderer::kThickSlices, 5);
    plane->setProperty(SliceRenderer::kThickSlicesNum, 1);
    // The picture follows only on sendUpdateSlice.
    EXPECT_EQ(f.brightGrey(), 108);
    f.renderer.sendUpdateSlice();
    // Slice 2 holds 100 + 2 * 2 = 104; a maximum over slices 1 to 3 would give 106.
    EXPECT_EQ(f.brightGrey(), 104);

    plane->setProperty(SliceRenderer::kThickSlices, 0);
    plane->setProperty(SliceRenderer::kThickSlicesShowArea, false);
    f.renderer.sendUpdateSlice();
    EXPECT_EQ(f.brightGrey(), 104);
    f.renderer.navigator().stepper().setPos(4);
    f.renderer.sendUpdateSlice();
    const double z = f.renderer.currentPlane().origin().z;
    EXPECT_NE(z, 2.0);
    // z comes from the plane, so the check holds whichever way the stepper runs: 108 at z = 4, 100
    // at z = 0.
    EXPECT_EQ(f.brightGrey(), 100 + 2 * z);
}

TEST(SliceRenderer, AnUpdateLeftRunningShowsWhatAnUpdateInPlaceShows) {
    Fixture f;
    const DataNodePtr& plane = f.renderer.currentWorldPlaneGeometryNode();
    plane->setProperty(SliceRenderer::kThickSlices, 1);
    plane->setProperty(SliceRenderer::kThickSlicesNum, 2);
    f.renderer.startPictureUpdate();
    EXPECT_EQ(f.renderer.resliceCount(), 1);
    EXPECT_EQ(f.brightGrey(), 108);
    // Nothing changed since: no second reslice.
    f.renderer.startPictureUpdate();
    EXPECT_EQ(f.renderer.resliceCount(), 1);
    // A change while a reslice runs: the picture shows the change.
    plane->setProperty(SliceRenderer::kThickSlicesNum, 1);
    f.renderer.startPictureUpdate();
    plane->setProperty(SliceRenderer::kThickSlices, 5);
    // The reslice already started works on a maximum over slices 1 to 3, which is 106.
    // updatePicture must notice the later change and reslice a third time, giving 104.
    f.renderer.updatePicture();
    EXPECT_EQ(f.renderer.resliceCount(), 3);
    EXPECT_EQ(f.brightGrey(), 104);
}

TEST(SliceRenderer, TheImageAResliceLeftRunningReadsOutlivesItsNode) {
    // Float voxels take the scalar loops, whose reads the address sanitizer sees.
    const auto filled = [](int value) {
        return test::MakeImage(
            PixelType::Float32,
            ImageGeometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {160, 160, 120}),
            [value](int, int, int) { return value; });
    };
    auto node = std::make_shared<DataNode>("image");
    node->setImage(filled(200));
    node->setProperty("levelwindow", LevelWindow(127.5, 255));
    SliceRenderer renderer;
    renderer.setImageNode(node);
    renderer.navigator().setInputGeometry(node->image()->geometry());
    renderer.navigator().setViewDirection(ViewDirection::Original);
    renderer.navigator().update();
    renderer.camera().setViewportSize(320, 320);
    renderer.camera().fit(renderer.currentPlane());
    renderer.currentWorldPlaneGeometryNode()->setProperty(SliceRenderer::kThickSlices, 1);
    // Fifty slices to either side of the middle one and a 320 x 320 view give the reslice much to
    // do, so that it is likely still at work when the image is swapped.
    renderer.currentWorldPlaneGeometryNode()->setProperty(SliceRenderer::kThickSlicesNum, 50);
    for (int repeat = 0; repeat < 10; ++repeat) {
        const int before = repeat % 2 == 0 ? 200 : 60;
        // Built before the update starts, so that the swap follows at once. The node's image
        // alternates between 200 and 60, and the next one is 260 minus the current one.
        ImagePtr next = filled(260 - before);
        renderer.startPictureUpdate();
        // The node lets go of the image the reslice is reading; the renderer must not.
        node->setImage(std::move(next));
        EXPECT_EQ(qRed(renderer.picture().pixel(160, 160)), before);
        renderer.updatePicture();
        EXPECT_EQ(qRed(renderer.picture().pixel(160, 160)), 260 - before);
    }
}

TEST(SliceRenderer, DisplayAndWorldGoThroughTheCameraOnTheCurrentPlane) {
    Fixture f;
    const Vec3 world{1, 3, 2};
    const Vec2 display = f.renderer.worldToDisplay(world);
    // Voxel centres sit at pixel centres, the middle voxel in the middle of the view.
    EXPECT_NEAR(display.x, 1.5, 1e-9);
    // World y = 3 is one voxel from the middle at 2; the test leaves open whether that is up or
    // down.
    EXPECT_NEAR(std::abs(display.y - 2.5), 1.0, 1e-9);
    const Vec2 middle = f.renderer.worldToDisplay({2, 2, 2});
    EXPECT_NEAR(middle.x, 2.5, 1e-9);
    EXPECT_NEAR(middle.y, 2.5, 1e-9);
    const Vec3 back = f.renderer.displayToWorld(display);
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 3, 1e-9);
    EXPECT_NEAR(back.z, 2, 1e-9);
}

TEST(SliceRenderer, WithoutAnImageThePictureIsTransparent) {
    Fixture f;
    // Plane and camera stay as the fixture set them, so the picture keeps the viewport's size.
    f.renderer.setImageNode(nullptr);
    f.renderer.sendUpdateSlice();
    ASSERT_EQ(f.renderer.picture().size(), QSize(5, 5));
    EXPECT_EQ(qAlpha(f.renderer.picture().pixel(2, 2)), 0);
}

}  // namespace
}  // namespace velk::img
