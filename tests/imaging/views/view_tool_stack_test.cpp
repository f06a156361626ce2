/*
 * Feeds real Qt mouse and wheel events through the views and checks which tools of a stack receive
 * them. Probe tools sit in chosen layers, log what they are asked and take just the kinds of input
 * a test switches on. A press goes down the layers until a tool takes it; that tool then holds the
 * pointer and gets the moves and buttons until the release. Wheel turns and double clicks go down
 * the layers even during a hold, and input left by the whole stack passes to the parent widget.
 */
#include "imaging/views/ToolStack.h"
#include "view_fixtures.h"
#include "view_input_fixtures.h"

#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velk::img {
namespace {

using test::ProbeTool;
using test::ThreeViews;
using Log = std::vector<std::string>;

// Listed from the top layer to the bottom one; the layer-order test relies on a smaller index
// meaning asked earlier.
constexpr ToolLayer kLayers[] = {ToolLayer::Overlay, ToolLayer::Measurement, ToolLayer::Window,
                                 ToolLayer::Scheme};

// The caller and the stack share the tool, so a test can change its settings and read its log
// after it is installed.
std::shared_ptr<ProbeTool> Install(ThreeViews& f, int v, ToolLayer layer) {
    auto tool = std::make_shared<ProbeTool>();
    f.widgets[v]->toolStack().setTool(layer, tool);
    return tool;
}

// Counts the events of one type that reach a widget, its own or passed up from a child.
class EventCounter : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so the counter needs no
    // clean-up of its own.
    EventCounter(QObject* watched, QEvent::Type type) : type_(type) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type_ ? 1 : 0;
        // False lets the event continue to the widget, so counting does not change how it is
        // delivered.
        return false;
    }

private:
    QEvent::Type type_;
};

TEST(ViewToolStack, TheToolThatTakesAPressHoldsThePointerUntilItsRelease) {
    ThreeViews f;
    auto overlay = Install(f, 0, ToolLayer::Overlay);
    auto scheme = Install(f, 0, ToolLayer::Scheme);
    auto neighbour = Install(f, 1, ToolLayer::Scheme);
    overlay->takesPress = ProbeTool::button(Qt::LeftButton);
    // The lower tool would take the same left press, and the neighbour would take hover moves, so
    // their empty logs below show that the hold kept the input from them.
    scheme->takesPress = ProbeTool::anyButton();
    scheme->takesHover = true;
    neighbour->takesHover = true;
    // Puts the pointer in place first; the moves this causes are then cleared from the logs.
    test::HoverAt(f, f.widgets[0], {50, 50});
    overlay->clearLog();
    scheme->clearLog();

    // Dragged out of its view across the next one: every move still goes to the holder, in
    // the held view's widget pixels.
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {170, 50});
    EXPECT_EQ(overlay->withoutMoves(), (Log{"press left", "release left"}));
    // The press, four moves and the release: the holder misses nothing although the pointer left
    // its widget.
    EXPECT_EQ(overlay->log.size(), 6u);
    EXPECT_EQ(overlay->positions.front(), QPointF(50, 50));
    EXPECT_EQ(overlay->positions.back(), QPointF(170, 50));
    EXPECT_TRUE(scheme->log.empty());
    EXPECT_TRUE(neighbour->log.empty());
    EXPECT_FALSE(f.widgets[0]->toolStack().pointerHolder().has_value());

    // A press the overlay leaves goes on down; the overlay is asked first but sees no moves.
    f.drag(f.widgets[0], Qt::MiddleButton, {50, 50}, {60, 60});
    // After declining the press the overlay hears no more of this drag, so the press remains its
    // last entry.
    EXPECT_EQ(overlay->log.back(), "press middle");
    EXPECT_EQ(scheme->withoutMoves(), (Log{"press middle", "release middle"}));

    // Without a holder a hover move goes down the stack to the first tool that takes it.
    QTest::mouseMove(f.host.windowHandle(), {30, 30});
    ThreeViews::settle();
    // The overlay is asked about the move and logs it, but does not take hover, so the move
    // continues to the scheme.
    EXPECT_EQ(overlay->log.back(), "move");
    EXPECT_EQ(scheme->log.back(), "move");
    EXPECT_EQ(scheme->positions.back(), QPointF(30, 30));
}

TEST(ViewToolStack, LayersAreAskedTopFirstWhateverTheOrderTheyWereSetIn) {
    // Walks through the six pairs of different layers, with a fresh fixture for each so that
    // counts start at zero.
    for (int upper = 0; upper < 4; ++upper) {
        for (int lower = upper + 1; lower < 4; ++lower) {
            SCOPED_TRACE(testing::Message() << "layers " << upper << " over " << lower);
            ThreeViews f;
            auto below = Install(f, 2, kLayers[lower]);
            auto above = Install(f, 2, kLayers[upper]);
            for (const auto& tool : {above, below}) {
                tool->takesPress = ProbeTool::anyButton();
                tool->takesHover = true;
                tool->takesWheel = true;
                tool->takesDoubleClick = true;
            }
            test::HoverAt(f, f.widgets[2], {40, 40});
            f.drag(f.widgets[2], Qt::RightButton, {40, 40}, {45, 45});
            test::WheelAt(f, f.widgets[2], {40, 40}, 120);
            EXPECT_EQ(above->consumedPresses, 1);
            EXPECT_EQ(above->consumedWheels, 1);
            EXPECT_TRUE(below->log.empty());

            // The upper tool now declines right and middle presses, wheel turns and double clicks,
            // so the same input must reach the lower one.
            above->takesPress = ProbeTool::button(Qt::LeftButton);
            above->takesWheel = false;
            above->takesDoubleClick = false;
            f.drag(f.widgets[2], Qt::RightButton, {40, 40}, {45, 45});
            test::WheelAt(f, f.widgets[2], {40, 40}, 120);
            test::DoubleClickAt(f, f.widgets[2], Qt::MiddleButton, {40, 40});
            // One press is the right drag, the other the first middle press of the double click.
            // The second middle press arrives as a double click and is counted separately.
            EXPECT_EQ(below->consumedPresses, 2);
            EXPECT_EQ(below->consumedWheels, 1);
            EXPECT_EQ(below->consumedDoubleClicks, 1);
        }
    }
}

TEST(ViewToolStack, OtherButtonsDuringAHoldGoToTheHolderAndLeaveItHolding) {
    ThreeViews f;
    auto overlay = Install(f, 0, ToolLayer::Overlay);
    auto scheme = Install(f, 0, ToolLayer::Scheme);
    // The overlay takes just the left button, yet it must receive the right one below, because a
    // hold sends buttons to the holder without asking the layers again.
    overlay->takesPress = ProbeTool::button(Qt::LeftButton);
    scheme->takesPress = ProbeTool::anyButton();
    scheme->takesHover = true;
    QWindow* window = f.host.windowHandle();
    test::HoverAt(f, f.widgets[0], {50, 50});
    scheme->clearLog();

    QTest::mousePress(window, Qt::LeftButton, {}, {50, 50});
    QTest::mousePress(window, Qt::RightButton, {}, {52, 50});
    QTest::mouseRelease(window, Qt::RightButton, {}, {54, 50});
    QTest::mouseMove(window, {56, 50});
    // Releasing the right button must not end a hold that began with the left one.
    EXPECT_EQ(f.widgets[0]->toolStack().pointerHolder(), ToolLayer::Overlay);
    QTest::mouseRelease(window, Qt::LeftButton, {}, {58, 50});
    ThreeViews::settle();
    EXPECT_EQ(overlay->withoutMoves(),
              (Log{"press left", "press right", "release right", "release left"}));
    EXPECT_TRUE(scheme->log.empty());
    // The release of the button that began the hold ends it.
    EXPECT_FALSE(f.widgets[0]->toolStack().pointerHolder().has_value());
}

TEST(ViewToolStack, WheelTurnsAndDoubleClicksGoDownUntilATakerEvenDuringAHold) {
    ThreeViews f;
    auto overlay = Install(f, 1, ToolLayer::Overlay);
    auto measuring = Install(f, 1, ToolLayer::Measurement);
    auto window = Install(f, 1, ToolLayer::Window);
    auto scheme = Install(f, 1, ToolLayer::Scheme);
    measuring->takesWheel = true;
    window->takesDoubleClick = true;
    scheme->takesPress = ProbeTool::anyButton();
    scheme->takesWheel = true;
    scheme->takesDoubleClick = true;

    // Stops hover moves at the top, so stray moves do not reach the tools below.
    overlay->takesHover = true;
    test::HoverAt(f, f.widgets[1], {20, 20});
    overlay->clearLog();
    QWindow* host = f.host.windowHandle();
    // Host window coordinates are needed because the presses go to the window, while view 1 has
    // its own offset in it.
    const QPoint at = f.widgets[1]->mapTo(&f.host, QPoint(20, 20));

    QTest::mousePress(host, Qt::MiddleButton, {}, at);
    test::WheelAt(f, f.widgets[1], {20, 20}, -120);
    // The wheel turn neither went to the holder nor ended its hold: the measuring tool took it
    // while the scheme kept the pointer.
    EXPECT_EQ(f.widgets[1]->toolStack().pointerHolder(), ToolLayer::Scheme);
    QTest::mouseRelease(host, Qt::MiddleButton, {}, at);
    // Qt turns the second press of a double click into the double click.
    test::DoubleClickAt(f, f.widgets[1], Qt::LeftButton, {20, 20});

    // The middle release and the first left release are absent, because the scheme held the
    // pointer then and got them directly. The double click sets no hold here, so the release after
    // it goes down from the top and the overlay logs it.
    EXPECT_EQ(overlay->log,
              (Log{"press middle", "wheel", "press left", "double-click left", "release left"}));
    EXPECT_EQ(measuring->consumedWheels, 1);
    EXPECT_EQ(window->consumedDoubleClicks, 1);
    EXPECT_EQ(scheme->consumedWheels, 0);
    EXPECT_EQ(scheme->consumedDoubleClicks, 0);
}

// What the stack leaves is ignored, so that Qt passes it on to the parent widget.
TEST(ViewToolStack, InputNoToolTakesGoesOnToTheParentWidget) {
    ThreeViews f;
    auto scheme = Install(f, 0, ToolLayer::Scheme);
    // Filters the host, the parent side of the view, so it sees a press just when the view ignores
    // it and Qt passes it up.
    EventCounter presses(&f.host, QEvent::MouseButtonPress);
    auto wheelTaken = [&] {
        const QPointF at(50, 50);
        QWheelEvent event(at, f.widgets[0]->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent directly, so that the accepted flag of this very event can be read afterwards.
        QCoreApplication::sendEvent(f.widgets[0], &event);
        return event.isAccepted();
    };
    test::HoverAt(f, f.widgets[0], {50, 50});
    scheme->clearLog();
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {60, 50});
    EXPECT_EQ(presses.count, 1);
    EXPECT_FALSE(wheelTaken());
    // Declining a press sets no hold, but the scheme is still asked about the release and the
    // wheel turn.
    EXPECT_EQ(scheme->withoutMoves(), (Log{"press left", "release left", "wheel"}));

    scheme->takesPress = ProbeTool::anyButton();
    scheme->takesWheel = true;
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {60, 50});
    // Still 1 from the first drag: the press the scheme took was not passed up.
    EXPECT_EQ(presses.count, 1);
    EXPECT_TRUE(wheelTaken());
}

TEST(ViewToolStack, ReplacingTheHolderEndsTheHoldAndAToolMayReplaceItselfMidPress) {
    ThreeViews f;
    ToolStack& stack = f.widgets[0]->toolStack();
    auto scheme = Install(f, 0, ToolLayer::Scheme);
    scheme->takesPress = ProbeTool::anyButton();
    scheme->takesHover = true;
    auto overlay = Install(f, 0, ToolLayer::Overlay);
    overlay->takesPress = ProbeTool::anyButton();
    QWindow* window = f.host.windowHandle();
    test::HoverAt(f, f.widgets[0], {50, 50});
    scheme->clearLog();

    // The holder taken off mid-drag: the rest of the drag goes down the stack.
    QTest::mousePress(window, Qt::LeftButton, {}, {50, 50});
    // The hold has to exist before the tool is taken off, or the next check would prove nothing.
    ASSERT_EQ(stack.pointerHolder(), ToolLayer::Overlay);
    // The test's own pointer keeps the tool alive, so it can be installed again below.
    stack.setTool(ToolLayer::Overlay, nullptr);
    EXPECT_FALSE(stack.pointerHolder().has_value());
    QTest::mouseMove(window, {55, 50});
    QTest::mouseRelease(window, Qt::LeftButton, {}, {60, 50});
    ThreeViews::settle();
    EXPECT_EQ(scheme->log.front(), "move");
    // The scheme gets a release without having seen the press, so a tool has to cope with that.
    EXPECT_EQ(scheme->withoutMoves(), (Log{"release left"}));

    // A tool that swaps itself for another while it takes a press lives until it returns,
    // and neither it nor the newcomer holds the pointer.
    std::weak_ptr<ProbeTool> swapping = overlay;
    auto newcomer = std::make_shared<ProbeTool>();
    // Runs inside the tool's own press handling, where replacing the layer drops the stack's
    // stored reference to that tool. Something must keep the tool alive until the call returns, or
    // it would be destroyed while its code is running.
    overlay->onPress = [&] { stack.setTool(ToolLayer::Overlay, newcomer); };
    // Moving the pointer gives up the test's reference. Otherwise the weak pointer could not
    // expire after the press.
    stack.setTool(ToolLayer::Overlay, std::move(overlay));
    QTest::mousePress(window, Qt::LeftButton, {}, {50, 50});
    EXPECT_TRUE(swapping.expired());
    EXPECT_EQ(stack.tool(ToolLayer::Overlay), newcomer.get());
    // The old tool took the press but is gone, and the newcomer never saw it, so neither may be
    // recorded as holder.
    EXPECT_FALSE(stack.pointerHolder().has_value());
    // Lifts the button again, so that Qt does not keep it as pressed.
    QTest::mouseRelease(window, Qt::LeftButton, {}, {50, 50});
    ThreeViews::settle();
}

}  // namespace
}  // namespace velk::img
