#include "imaging/views/SchemeTool.h"
#include "view_fixtures.h"
#include "view_input_fixtures.h"
#include "viewer/mpr/ViewCoordinator.h"
#include "viewer/tools/ToolStackSetup.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace velk {
namespace {

using img::test::Gesture;
using img::test::ProbeTool;
using img::test::ThreeViews;

// The three MPR views with a tool mode set up as the window will: the interaction scheme at
// the bottom, linked through the coordinator, and probes where the guide overlay and the
// window's own handling of the views will sit. The overlay probe takes what the overlay will:
// the left button and the wheel in the crosshair, rotate and measuring modes (its guides
// shown), where it also places the measuring tools' points; the window probe takes double
// clicks, which maximise a view.
struct ModeViews : ThreeViews {
    explicit ModeViews(ToolMode mode) {
        coordinator.setViews(view(0), view(1), view(2));
        const int value = static_cast<int>(mode);
        const bool overlayTakes = value == 1 || (value >= 5 && value <= 10);
        for (int v = 0; v < 3; ++v) {
            SetUpToolStack(*widgets[v], mode, coordinator, levelWindows);
            overlays[v] = std::make_shared<ProbeTool>();
            overlays[v]->takesPress = [overlayTakes](const QMouseEvent& event) {
                return overlayTakes && event.button() == Qt::LeftButton;
            };
            overlays[v]->takesWheel = overlayTakes;
            widgets[v]->toolStack().setTool(img::ToolLayer::Overlay, overlays[v]);
            windowHandling[v] = std::make_shared<ProbeTool>();
            windowHandling[v]->takesDoubleClick = true;
            widgets[v]->toolStack().setTool(img::ToolLayer::Window, windowHandling[v]);
        }
    }

    // "overlay" or "window" when a probe consumed the gesture, else what it changed.
    std::string whoTakes(int v, Gesture gesture) {
        const ProbeTool& overlay = *overlays[v];
        const int presses = overlay.consumedPresses;
        const int wheels = overlay.consumedWheels;
        const int doubleClicks = windowHandling[v]->consumedDoubleClicks;
        const img::test::ViewSnapshot before = img::test::ViewSnapshot::of(*this, v);
        img::test::Perform(*this, v, gesture);
        if (gesture == Gesture::DoubleClick) {
            return windowHandling[v]->consumedDoubleClicks > doubleClicks ? "window" : "";
        }
        if (overlay.consumedPresses > presses || overlay.consumedWheels > wheels) {
            return "overlay";
        }
        return img::test::ChangeBetween(before, img::test::ViewSnapshot::of(*this, v));
    }

    ViewCoordinator coordinator;
    std::array<std::shared_ptr<ProbeTool>, 3> overlays;
    std::array<std::shared_ptr<ProbeTool>, 3> windowHandling;
};

struct ModeCase {
    int mode;
    const char* left;
    const char* wheel;
};

TEST(ToolModeInput, WhoTakesEachButtonInEachToolMode) {
    // Middle drags pan, right drags zoom and double clicks reach the window in every mode.
    const ModeCase cases[] = {
        {0, "level-window", "slice"},
        {1, "overlay", "overlay"},
        {2, "pan", "slice"},
        {3, "slice", "slice"},
        {4, "zoom", "slice"},
        {5, "overlay", "overlay"},
        {6, "overlay", "overlay"},
        {7, "overlay", "overlay"},
        {8, "overlay", "overlay"},
        {9, "overlay", "overlay"},
        {10, "overlay", "overlay"},
        // Outside the table: the base scheme, whose left button does nothing.
        {11, "", "slice"},
    };
    for (const ModeCase& c : cases) {
        const std::pair<Gesture, std::string> expected[] = {{Gesture::LeftDrag, c.left},
                                                            {Gesture::MiddleDrag, "pan"},
                                                            {Gesture::RightDrag, "zoom"},
                                                            {Gesture::Wheel, c.wheel},
                                                            {Gesture::DoubleClick, "window"}};
        for (const auto& [gesture, who] : expected) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.mode << ", " << img::test::GestureName(gesture));
            ModeViews f(static_cast<ToolMode>(c.mode));
            EXPECT_EQ(f.whoTakes(1, gesture), who);
        }
    }
}

TEST(ToolModeInput, ANewModeReplacesOnlyTheScheme) {
    ModeViews f(ToolMode::Crosshair);
    img::ToolStack& stack = f.widgets[0]->toolStack();
    const img::ViewTool* overlay = stack.tool(img::ToolLayer::Overlay);
    const img::ViewTool* window = stack.tool(img::ToolLayer::Window);
    SetUpToolStack(*f.widgets[0], ToolMode::Zoom, f.coordinator, f.levelWindows);
    EXPECT_EQ(stack.tool(img::ToolLayer::Overlay), overlay);
    EXPECT_EQ(stack.tool(img::ToolLayer::Window), window);
    EXPECT_EQ(stack.tool(img::ToolLayer::Measurement), nullptr);
    const auto* scheme = dynamic_cast<const img::SchemeTool*>(stack.tool(img::ToolLayer::Scheme));
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->scheme(), img::InteractionScheme::Zoom);
}

}  // namespace
}  // namespace velk
