/*
 * Checks painted output by grabbing widgets into images and comparing single pixels with known
 * voxel values or set colours. Each test builds its own three views, changes a slice, size, colour
 * or child widget, and then grabs. Widget positions are logical pixels, so they are multiplied by
 * the display ratio before they index a grabbed image.
 */
#include "view_fixtures.h"

#include <gtest/gtest.h>

namespace velk::img {
namespace {

using test::ThreeViews;

struct VoxelCase {
    int view;
    int i, j, k;
};

TEST(ViewPaint, GrabShowsTheVoxelValueAtKnownPointsOfEachView) {
    ThreeViews f;
    const VoxelCase cases[] = {{0, 0, 0, 0}, {0, 5, 4, 3}, {0, 2, 3, 1}, {1, 0, 2, 0}, {1, 5, 1, 3},
                               {1, 3, 4, 2}, {2, 4, 0, 0}, {2, 1, 4, 3}, {2, 3, 2, 1}};
    for (const VoxelCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "view " << c.view << " voxel " << c.i << "," << c.j << "," << c.k);
        const Vec3 centre =
            f.image->geometry().indexToWorld({double(c.i), double(c.j), double(c.k)});
        // The view has to be on the slice through this voxel before the grab, or the pixel would
        // come from another voxel.
        f.navigator(c.view).selectSliceByPoint(centre);
        // Grey and voxel value are compared directly, so the fixture's level window has to map its
        // values onto themselves.
        EXPECT_EQ(test::GrabbedGreyAt(f.widgets[c.view], *f.view(c.view), centre),
                  test::KnownValue(c.i, c.j, c.k));
    }
}

TEST(ViewPaint, ViewFillsItsWidgetAndPaintsGradientFrameAndPicture) {
    ThreeViews f;
    f.widgets[0]->resize(150, 90);
    EXPECT_EQ(f.view(0)->geometry(), f.widgets[0]->rect());
    // The camera counts device pixels: at a ratio of 2, a widget 150 wide needs a viewport of 300.
    EXPECT_EQ(f.view(0)->renderer().camera().viewportWidth(), 150 * f.view(0)->displayRatio());

    // Equal ends make the gradient one flat blue, so the expected background does not depend on
    // the row sampled.
    f.view(0)->setGradientBackground(QColor(0, 0, 200), QColor(0, 0, 200));
    f.view(0)->setFrameColour(QColor(255, 0, 0));
    f.view(0)->setFrameShown(true);
    // Fits the slice to the new 150 x 90 size, which leaves background showing at x = 10.
    f.view(0)->resetCamera();
    const QImage shot = f.widgets[0]->grab().toImage();
    const double r = f.view(0)->displayRatio();
    // Left of the fitted slice: the background; at the edge: the frame.
    EXPECT_EQ(shot.pixel(int(10 * r), int(45 * r)), qRgb(0, 0, 200));
    EXPECT_EQ(shot.pixel(0, int(45 * r)), qRgb(255, 0, 0));
    // A grey pixel has equal red and green, which the frame's red does not.
    EXPECT_EQ(qRed(shot.pixel(int(75 * r), int(45 * r))),
              qGreen(shot.pixel(int(75 * r), int(45 * r))));

    f.view(0)->setFrameShown(false);
    EXPECT_EQ(f.widgets[0]->grab().toImage().pixel(0, int(45 * r)), qRgb(0, 0, 200));
}

TEST(ViewPaint, AResizeKeepsTheSameHeightOfThePlaneInView) {
    ThreeViews f;
    SliceView& view = *f.view(1);
    const QPointF middle(ThreeViews::kWidth / 2.0, ThreeViews::kHeight / 2.0);
    // World points are taken before the resize, because the same widget pixel means another point
    // afterwards.
    const Vec3 centre = view.widgetToWorld(middle);
    const Vec3 top = view.widgetToWorld({middle.x(), 0});
    const double zoom = view.renderer().camera().zoom();
    f.widgets[1]->resize(2 * ThreeViews::kWidth, 2 * ThreeViews::kHeight);
    // Twice as many pixels for the same world height needs twice the zoom; the old middle then
    // appears at twice its widget coordinates.
    EXPECT_DOUBLE_EQ(view.renderer().camera().zoom(), 2 * zoom);
    EXPECT_NEAR(norm(view.widgetToWorld(middle * 2) - centre), 0.0, 1e-9);
    EXPECT_NEAR(norm(view.widgetToWorld({middle.x() * 2, 0}) - top), 0.0, 1e-9);
}

TEST(ViewPaint, GrabIncludesAnOverlayChild) {
    ThreeViews f;
    // The Qt parent owns the overlay, and the overlay owns the mark, so the test deletes neither.
    auto* overlay = new QWidget(f.widgets[1]);
    overlay->setGeometry(f.widgets[1]->rect());
    overlay->setAttribute(Qt::WA_TranslucentBackground);
    auto* mark = new QWidget(overlay);
    mark->setGeometry(5, 5, 4, 4);
    mark->setAutoFillBackground(true);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 0));
    mark->setPalette(palette);
    // Qt keeps a child added to an already visible parent hidden until it is shown itself.
    overlay->show();
    mark->show();
    const double r = f.view(1)->displayRatio();
    const QImage shot = f.widgets[1]->grab().toImage();
    // The mark covers 5 to 8 in both directions, so (6, 6) is inside it.
    EXPECT_EQ(shot.pixel(int(6 * r), int(6 * r)), qRgb(0, 255, 0));
}

}  // namespace
}  // namespace velk::img
