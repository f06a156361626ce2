#include "view_fixtures.h"

#include <gtest/gtest.h>

namespace velk::img {
namespace {

using test::ThreeViews;

// Five rounds of mixed requests are made without returning to the event loop, so they merge into
// one reslice for each view.
TEST(ViewRendering, ManyRequestsCostOneReslicePerView) {
    ThreeViews f;
    std::array<int, 3> before;
    for (int v = 0; v < 3; ++v) {
        before[v] = f.view(v)->resliceCount();
    }
    for (int n = 0; n < 5; ++n) {
        f.rendering.requestUpdateAll();
        // The positions run 0, 1, 2, 3, 0, so the slice really changes between rounds.
        f.navigator(0).stepper().setPos(n % 4);
        f.node->setProperty("opacity", 1.0f - 0.1f * n);
        // A pan: the requests of views 1 and 2 ask for a new picture.
        f.view(1)->renderer().camera().pan({1, 0});
        f.view(2)->renderer().camera().pan({0, 1});
    }
    f.rendering.requestUpdate(f.view(1));
    // Nothing is resliced until the paint.
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(f.view(v)->resliceCount(), before[v]);
    }
    // Lets the pending paints run; until here the counters must still hold their old values.
    ThreeViews::settle();
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(f.view(v)->resliceCount(), before[v] + 1) << "view " << v;
    }
    // A paint with nothing requested, such as an overlay repaint, reslices nothing.
    f.widgets[2]->repaint();
    // repaint() paints at once, without waiting for the event loop, so no settling is needed
    // before the count is read.
    EXPECT_EQ(f.view(2)->resliceCount(), before[2] + 1);
}

// A crosshair move asks every view for an update; a view whose plane it left alone keeps its
// picture and only paints it again.
TEST(ViewRendering, AnUpdateThatChangesNothingKeepsThePictureAndPaintsIt) {
    ThreeViews f;
    // Finishes the fixture's own first paints, so the counts below start from a view at rest.
    ThreeViews::settle();
    const int reslices = f.view(0)->resliceCount();
    const int recolours = f.view(0)->recolourCount();
    const QImage shown = f.view(0)->renderer().picture();
    const QImage painted = f.widgets[0]->grab().toImage();
    f.rendering.requestUpdateSliceViews();
    ThreeViews::settle();
    EXPECT_EQ(f.view(0)->resliceCount(), reslices);
    EXPECT_EQ(f.view(0)->recolourCount(), recolours);
    // Equal counters show that no work was done; equal images show that the kept picture is still
    // the one painted.
    EXPECT_EQ(f.view(0)->renderer().picture(), shown);
    EXPECT_EQ(f.widgets[0]->grab().toImage(), painted);
    // The same request after a step and back is a new reslice of the same picture.
    f.navigator(0).stepper().setPos(f.navigator(0).stepper().pos() + 1);
    ThreeViews::settle();
    f.navigator(0).stepper().setPos(f.navigator(0).stepper().pos() - 1);
    ThreeViews::settle();
    // The step and the step back are settled separately, so they count as two reslices. Without
    // the settling between them they could merge into one.
    EXPECT_EQ(f.view(0)->resliceCount(), reslices + 2);
    EXPECT_EQ(f.view(0)->renderer().picture(), shown);
}

// A caller that changed what the renderer cannot see (the camera, a re-oriented plane of the
// same slice count) and asks for the view by its frame gets the new picture painted.
TEST(ViewRendering, ARequestForAViewsFrameRepaintsItsPicture) {
    ThreeViews f;
    ThreeViews::settle();
    const int reslices = f.view(0)->resliceCount();
    const QImage shown = f.view(0)->renderer().picture();
    f.view(0)->renderer().camera().pan({7, 3});
    f.rendering.requestUpdate(f.widgets[0]);
    ThreeViews::settle();
    EXPECT_EQ(f.view(0)->resliceCount(), reslices + 1);
    EXPECT_NE(f.view(0)->renderer().picture(), shown);
}

// Another render window beside the 2D views, such as the 3D view, that counts its paints.
class CountingWindow : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    // Draws nothing; the count alone tells whether a request reached this window.
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(ViewRendering, ASliceViewUpdateLeavesTheOtherRenderWindowsAlone) {
    ThreeViews f;
    CountingWindow other;
    other.resize(40, 40);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    f.rendering.addRenderWindow(&other);
    ThreeViews::settle();
    // Read after settling, so the paints from showing and registering the window are already in
    // the baseline.
    const int paints = other.paints;
    std::array<int, 3> before;
    for (int v = 0; v < 3; ++v) {
        before[v] = f.view(v)->resliceCount();
    }
    for (int v = 0; v < 3; ++v) {
        // Moves each camera, because an update that changes nothing would keep the picture and
        // leave the reslice count as it was.
        f.view(v)->renderer().camera().pan({2, 1});
    }
    f.rendering.requestUpdateSliceViews();
    ThreeViews::settle();
    EXPECT_EQ(other.paints, paints);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(f.view(v)->resliceCount(), before[v] + 1) << "view " << v;
    }
    f.rendering.requestUpdateAll();
    ThreeViews::settle();
    // The lower limit is enough here: the window system may add paints of its own, so an exact
    // count would be fragile.
    EXPECT_GT(other.paints, paints);
}

TEST(ViewRendering, InitializeViewsRebuildsSlicesAndFitsTheCameraWhenAsked) {
    ThreeViews f;
    // The fixture leaves the camera fitted, so these values serve as the reference for a later
    // fit.
    const Vec2 fitted = f.view(0)->renderer().camera().centre();
    const double zoom = f.view(0)->renderer().camera().zoom();
    for (int v = 0; v < 3; ++v) {
        f.navigator(v).stepper().setPos(0);
        f.view(v)->renderer().camera().pan({15, 5});
    }
    f.rendering.initializeViews(f.image->geometry(), false);
    // With false the slice goes back to its starting position 2, while the camera keeps the pan of
    // (15, 5).
    EXPECT_EQ(f.navigator(0).stepper().pos(), 2);
    EXPECT_NE(f.view(0)->renderer().camera().centre(), fitted);

    f.rendering.initializeViews(f.image->geometry(), true);
    EXPECT_EQ(f.view(0)->renderer().camera().centre(), fitted);
    EXPECT_EQ(f.view(0)->renderer().camera().zoom(), zoom);

    // One view alone: its slices and camera start over, the others keep theirs.
    for (int v = 0; v < 2; ++v) {
        f.navigator(v).stepper().setPos(0);
        f.view(v)->renderer().camera().pan({15, 5});
    }
    // View 1 is taken as the witness: its panned centre and its slice 0 must survive the call for
    // view 0.
    const Vec2 panned = f.view(1)->renderer().camera().centre();
    f.rendering.initializeView(f.view(0), f.image->geometry());
    EXPECT_EQ(f.navigator(0).stepper().pos(), 2);
    EXPECT_EQ(f.view(0)->renderer().camera().centre(), fitted);
    EXPECT_EQ(f.navigator(1).stepper().pos(), 0);
    EXPECT_EQ(f.view(1)->renderer().camera().centre(), panned);
    EXPECT_EQ(f.navigator(1).stepper().pos(), 0);
}

TEST(ViewRendering, ViewsShowTheTopImageOfTheStorage) {
    ThreeViews f;
    EXPECT_EQ(f.view(0)->renderer().imageNode(), f.node);
    auto upper = std::make_shared<DataNode>("upper");
    upper->setImage(
        test::MakeImage(PixelType::UInt8, f.image->geometry(), [](int, int, int) { return 200; }));
    // The higher layer puts this node above the fixture's image.
    upper->setProperty("layer", 1);
    // A level of 127.5 and a window of 255 span 0 to 255, so the voxel value 200 is painted as
    // grey 200.
    upper->setProperty("levelwindow", LevelWindow(127.5, 255));
    f.storage.add(upper);
    ThreeViews::settle();
    const Vec3 centre = f.image->geometry().indexToWorld({2, 2, 2});
    f.navigator(0).selectSliceByPoint(centre);
    EXPECT_EQ(test::GrabbedGreyAt(f.widgets[0], *f.view(0), centre), 200);
    f.storage.remove(upper);
    for (int v = 0; v < 3; ++v) {
        // Checked without settling: the views must have let go of the removed node by the time
        // remove() returns.
        EXPECT_EQ(f.view(v)->renderer().imageNode(), f.node);
    }
}

TEST(ViewRendering, ResetViewEmitsTheRequest) {
    ThreeViews f;
    int requests = 0;
    QObject::connect(f.view(2), &SliceView::resetViewRequested, [&] { ++requests; });
    f.view(2)->resetView();
    // The signal arrives during resetView() itself, so the count is complete without an event loop
    // pass.
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace velk::img
