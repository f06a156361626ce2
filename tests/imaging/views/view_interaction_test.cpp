/*
 * Sends wheel turns, drags and clicks to three live views and checks what changes in slice, zoom,
 * camera centre and level window. A view has a tool stack: an overlay tool sees a press first, and
 * what it leaves goes to the scheme tool, which acts on the camera, the navigator or the level
 * window. Expected values follow from the pointer's path in widget pixels, so the tests note a
 * world point, zoom or slice position before the gesture and compare afterwards.
 */
#include "imaging/views/SchemeTool.h"
#include "imaging/views/SingleViewCameraLink.h"
#include "view_fixtures.h"
#include "view_input_fixtures.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velk::img {
namespace {

using test::Gesture;
using test::ThreeViews;

// The three views, each with the same interaction scheme and moving on its own.
struct SchemeViews : ThreeViews {
    SchemeViews() { setScheme(InteractionScheme::Base); }

    void setScheme(InteractionScheme scheme) {
        for (int v = 0; v < 3; ++v) {
            // One tool per view, all on the same camera link. Setting the scheme layer again puts
            // the new tool in place of the old and leaves an overlay alone.
            widgets[v]->toolStack().setTool(
                ToolLayer::Scheme,
                std::make_shared<SchemeTool>(scheme, *view(v), cameras, levelWindows));
        }
    }

    SingleViewCameraLink cameras;
};

// Turns the wheel by units of angle, with no pixel delta. sendEvent handles the event before it
// returns, so a caller can read the slice position right away.
void Wheel(QWidget* target, int units) {
    const QPointF at(30, 30);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, units), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

struct WheelCase {
    std::vector<int> units;
    int slices;
};

TEST(ViewInteraction, WheelStepsOneSlicePer120UnitsAlongTheViewNormal) {
    // Parts of a notch add up, so {60, 60} gives one slice and {60} none. The volume has only 4
    // slices along k, so the sums stay between -2 and +1 to keep off the ends of the stack.
    const WheelCase cases[] = {
        {{120}, 1}, {{-240}, -2}, {{60, 60}, 1}, {{60}, 0}, {{-90, -30}, -1}};
    for (int v = 0; v < 3; ++v) {
        for (const WheelCase& c : cases) {
            // New views for each case: the 60 units left over by {60} would otherwise count
            // towards the next one.
            SchemeViews f;
            SCOPED_TRACE(testing::Message() << "view " << v << " first units " << c.units[0]);
            const int start = f.navigator(v).stepper().pos();
            const PlaneGeometry before = f.view(v)->renderer().currentPlane();
            for (int units : c.units) {
                Wheel(f.widgets[v], units);
            }
            EXPECT_EQ(f.navigator(v).stepper().pos(), start + c.slices);
            const PlaneGeometry after = f.view(v)->renderer().currentPlane();
            const double step = f.navigator(v).stack()->step();
            // Stepping along the normal leaves the old origin behind the new plane, hence the
            // minus: two slices back at a step of 2 mm gives +4. The two checks use the new and
            // the old normal, so a normal that flips on the way fails one of them.
            EXPECT_NEAR(after.signedDistance(before.origin()), -c.slices * step, 1e-9);
            EXPECT_NEAR(dot(after.origin() - before.origin(), before.normal()), c.slices * step,
                        1e-9);
        }
    }
}

struct SchemeCase {
    InteractionScheme scheme;
    // The change a left drag must cause, by the name ChangeBetween gives it; empty when nothing
    // may change.
    const char* left;
};

// Every scheme keeps the wheel, the middle and the right button of the base scheme and gives
// the left button its own drag.
TEST(ViewInteraction, EachSchemeGivesTheLeftButtonItsDragAndKeepsTheOthers) {
    const SchemeCase cases[] = {{InteractionScheme::Base, ""},
                                {InteractionScheme::LevelWindow, "level-window"},
                                {InteractionScheme::Pan, "pan"},
                                {InteractionScheme::Scroll, "slice"},
                                {InteractionScheme::Zoom, "zoom"}};
    for (const SchemeCase& c : cases) {
        const std::pair<Gesture, std::string> expected[] = {{Gesture::LeftDrag, c.left},
                                                            {Gesture::MiddleDrag, "pan"},
                                                            {Gesture::RightDrag, "zoom"},
                                                            {Gesture::Wheel, "slice"},
                                                            {Gesture::DoubleClick, ""}};
        for (const auto& [gesture, change] : expected) {
            SCOPED_TRACE(testing::Message() << "scheme " << static_cast<int>(c.scheme) << ", "
                                            << test::GestureName(gesture));
            // New views for each of the 25 pairs, so that a change seen comes from this gesture
            // alone.
            SchemeViews f;
            f.setScheme(c.scheme);
            const test::ViewSnapshot before = test::ViewSnapshot::of(f, 1);
            test::Perform(f, 1, gesture);
            EXPECT_EQ(test::ChangeBetween(before, test::ViewSnapshot::of(f, 1)), change);
        }
    }
}

TEST(ViewInteraction, PanMovesThePictureWithThePointer) {
    for (InteractionScheme scheme : {InteractionScheme::Base, InteractionScheme::Pan}) {
        SchemeViews f;
        f.setScheme(scheme);
        const Qt::MouseButton button =
            scheme == InteractionScheme::Pan ? Qt::LeftButton : Qt::MiddleButton;
        const QPointF probe(40, 50);
        // The probe is not the press point, so the check covers the picture as a whole, not just
        // the spot under the pointer. The drag goes 12 right and 7 up.
        const Vec3 under = f.view(1)->widgetToWorld(probe);
        const Vec2 otherCentre = f.view(0)->renderer().camera().centre();
        f.drag(f.widgets[1], button, {50, 50}, {62, 43});
        const QPointF moved = f.view(1)->worldToWidget(under);
        EXPECT_NEAR(moved.x(), probe.x() + 12, 1e-9);
        EXPECT_NEAR(moved.y(), probe.y() - 7, 1e-9);
        // Through a link of its own, the view moves alone.
        EXPECT_EQ(f.view(0)->renderer().camera().centre(), otherCentre);
    }
}

TEST(ViewInteraction, ZoomKeepsThePressPointAndTheZoomSchemeZoomsWithTheLeftButton) {
    SchemeViews f;
    const QPoint press(30, 70);
    const Vec3 fixed = f.view(2)->widgetToWorld(press);
    const double zoom = f.view(2)->renderer().camera().zoom();
    // Right drag 100 pixels up: twice the zoom.
    f.drag(f.widgets[2], Qt::RightButton, press, press - QPoint(0, 100), 5);
    const QPointF still = f.view(2)->worldToWidget(fixed);
    EXPECT_NEAR(still.x(), press.x(), 1e-9);
    EXPECT_NEAR(still.y(), press.y(), 1e-9);
    EXPECT_NEAR(f.view(2)->renderer().camera().zoom(), 2 * zoom, 1e-9);

    // The zoom scheme zooms with the left button: 100 pixels down halves it again.
    f.setScheme(InteractionScheme::Zoom);
    f.drag(f.widgets[2], Qt::LeftButton, {60, 60}, {60, 160});
    EXPECT_NEAR(f.view(2)->renderer().camera().zoom(), zoom, 1e-9);
}

TEST(ViewInteraction, ScrollSchemePagesTwoSlicesPerFourPixelsUp) {
    SchemeViews f;
    f.setScheme(InteractionScheme::Scroll);
    const int pos = f.navigator(2).stepper().pos();
    // Four moves of one pixel each: a slice takes two pixels, so the moves must add up.
    f.drag(f.widgets[2], Qt::LeftButton, {60, 60}, {60, 56});
    EXPECT_EQ(f.navigator(2).stepper().pos(), pos + 2);
    f.drag(f.widgets[2], Qt::LeftButton, {60, 56}, {60, 58});
    EXPECT_EQ(f.navigator(2).stepper().pos(), pos + 1);
}

TEST(ViewInteraction, LevelWindowDragChangesTheTopImageAndNotifies) {
    SchemeViews f;
    LevelWindow start(127.5, 255);
    start.setRange(-500, 1500);
    f.node->setProperty("levelwindow", start);
    int notified = 0;
    const Subscription subscription = f.levelWindows.subscribe([&] { ++notified; });
    // The first colour change costs a reslice. Letting it happen here keeps it out of the counts,
    // and the drag below can then recolour from the kept values.
    ThreeViews::settle();
    const int reslices = f.view(0)->resliceCount();
    const int recolours = f.view(0)->recolourCount();

    // Base scheme: the left button does nothing.
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {70, 20});
    EXPECT_EQ(f.node->get<LevelWindow>("levelwindow"), start);

    // 2 per pixel over a range of 2000: up 30 raises the level by 60, right 20 widens by 40.
    f.setScheme(InteractionScheme::LevelWindow);
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {70, 20});
    const LevelWindow after = f.node->get<LevelWindow>("levelwindow", LevelWindow{});
    EXPECT_NEAR(after.level(), 187.5, 1e-9);
    EXPECT_NEAR(after.window(), 295.0, 1e-9);
    EXPECT_EQ(after.rangeMin(), -500);
    EXPECT_EQ(after.rangeMax(), 1500);
    // The test leaves open how often one drag notifies, so only the minimum is fixed.
    EXPECT_GE(notified, 1);
    EXPECT_EQ(f.levelWindows.levelWindow(), after);
    // The picture follows the drag by recolouring what the view sampled before.
    EXPECT_GT(f.view(0)->recolourCount(), recolours);
    EXPECT_EQ(f.view(0)->resliceCount(), reslices);
}

TEST(ViewInteraction, PressesTheOverlayLeavesReachTheSchemeAndDragIt) {
    SchemeViews f;
    // Takes left presses and every move, as a guide overlay in its idle state does.
    auto overlay = std::make_shared<test::ProbeTool>();
    overlay->takesPress = test::ProbeTool::button(Qt::LeftButton);
    overlay->takesHover = true;
    f.widgets[0]->toolStack().setTool(ToolLayer::Overlay, overlay);
    f.setScheme(InteractionScheme::Pan);

    const QPointF probe(40, 50);
    const Vec3 under = f.view(0)->widgetToWorld(probe);
    // The overlay takes every move while idle, yet once the scheme has taken the press the moves
    // must go to it, or the picture would stay where it is.
    f.drag(f.widgets[0], Qt::MiddleButton, {50, 50}, {60, 50});
    EXPECT_NEAR(f.view(0)->worldToWidget(under).x(), probe.x() + 10, 1e-9);

    const double zoom = f.view(0)->renderer().camera().zoom();
    f.drag(f.widgets[0], Qt::RightButton, {50, 50}, {50, 150});
    EXPECT_NEAR(f.view(0)->renderer().camera().zoom(), zoom / 2, 1e-9);

    // The left button is the overlay's: the pan scheme never sees it.
    const Vec2 centre = f.view(0)->renderer().camera().centre();
    // Without the overlay this drag would pan the picture by 30 pixels.
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {80, 50});
    EXPECT_EQ(overlay->consumedPresses, 1);
    EXPECT_EQ(f.view(0)->renderer().camera().centre(), centre);
}

}  // namespace
}  // namespace velk::img
