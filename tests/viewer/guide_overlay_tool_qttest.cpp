/*
 * Drives the overlay's mouse and wheel handling with simulated input and checks what it reports,
 * which drag state and hover it keeps in the model, and which events it leaves to tools lower in
 * the stack. Input enters through the fixture's window, the axial overlay's tool turns it into
 * callbacks, and a recorder logs those without acting on them. A probe on the Measurement layer
 * logs events that get past the overlay. A test therefore reads two logs: one shows what was
 * reported, the other what was passed on.
 */
#include "overlay_views_fixture.h"
#include "view_input_fixtures.h"
#include "viewer/chrome/ToolIcons.h"
#include "viewer/overlay/GuideGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace velk {
namespace {

using test::OverlayViews;

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr MprPlane kAxial = MprPlane::Axial;

// Everything the overlay's callbacks report, one line each; nothing acts on the reports, so
// that the overlay's own arithmetic shows.
struct Reports {
    // The callbacks capture this, so the recorder must stay at its address for as long as the tool
    // can call them. ToolViews holds it as a member, and the tests keep their ToolViews in place.
    explicit Reports(GuideOverlayTool& tool) {
        tool.centreDragCallback = [this](const QPointF& p) {
            log.push_back("centre");
            positions.push_back(p);
        };
        tool.rotateCallback = [this](GuideHoverAxis axis, double increment) {
            log.push_back("rotate " + std::to_string(static_cast<int>(axis)));
            increments.push_back(increment);
        };
        tool.slabCallback = [this](GuideHoverAxis axis, double distance) {
            log.push_back("slab " + std::to_string(static_cast<int>(axis)));
            distances.push_back(distance);
        };
        tool.lineDragCallback = [this](GuideHoverAxis axis, const QPointF& from,
                                       const QPointF& to) {
            log.push_back("line " + std::to_string(static_cast<int>(axis)));
            // A line report adds two positions, the start and the end of the step, where the other
            // position callbacks add one. Indices into positions therefore don't match those into
            // log.
            positions.push_back(from);
            positions.push_back(to);
        };
        tool.measurementClickCallback = [this](const QPointF& p) {
            log.push_back("click");
            positions.push_back(p);
        };
        tool.handleDragCallback = [this](int id, int index, const QPointF& p) {
            log.push_back("handle " + std::to_string(id) + " " + std::to_string(index));
            positions.push_back(p);
        };
        tool.measurementPressCallback = [this](int id) {
            log.push_back("select " + std::to_string(id));
        };
        tool.wheelCallback = [this](double notches, Qt::KeyboardModifiers modifiers) {
            log.push_back("wheel");
            // The parameters hide the members of the same names, so this-> is needed to reach the
            // vectors.
            this->notches.push_back(notches);
            this->modifiers.push_back(modifiers);
        };
    }

    std::vector<std::string> log;
    std::vector<QPointF> positions;
    std::vector<double> increments;
    std::vector<double> distances;
    std::vector<double> notches;
    std::vector<Qt::KeyboardModifiers> modifiers;
};

// The overlay views with the callbacks of the axial overlay recorded and a probe on the
// Measurement layer of the axial view, which sees whatever the overlay leaves.
struct ToolViews : OverlayViews {
    explicit ToolViews(ToolMode mode = ToolMode::Crosshair) {
        setToolMode(mode);
        // The probe accepts presses of any button, so one the overlay lets through is taken here
        // and its release is logged as well.
        probe->takesPress = img::test::ProbeTool::anyButton();
        widget(kAxial).toolStack().setTool(img::ToolLayer::Measurement, probe);
    }
    const GuideOverlayModel& axial() const { return model(kAxial); }
    QPointF centre() const { return axial().centre; }
    // The rotation handle of guide A ahead of the crossing, and the slab handle on side sign.
    QPointF rotateHandle() const {
        const GuideOverlayModel& m = axial();
        return m.centre +
               GuideHandleDistances(m.centre, m.guideAxisA, overlay(kAxial).size()).inner *
                   m.guideAxisA;
    }
    QPointF slabHandle(double sign) const {
        // The sign picks the side of the guide. The place follows the band, so ask for it after
        // the slab is switched on or changed.
        return GuideHandlePosition(axial(), overlay(kAxial).size(), GuideHoverAxis::GuideA,
                                   axial().guideAxisA, sign);
    }
    // A point of guide A's line 40 pixels before the crossing, away from every handle.
    QPointF onLine() const { return centre() - 40.0 * axial().guideAxisA; }
    // The point at angle (radians, clockwise on screen) from guide A's direction, at radius.
    QPointF atAngle(double angle, double radius) const {
        const double start = std::atan2(axial().guideAxisA.y(), axial().guideAxisA.x());
        // Screen y grows downwards, so a growing angle turns clockwise. With guide A along (1, 0),
        // an angle of 90 degrees gives the point straight below the crossing.
        return centre() + radius * QPointF(std::cos(start + angle), std::sin(start + angle));
    }

    // The screen angle of the pixel the pointer lands on for p, about the crossing.
    double pointerAngle(QPointF p) const {
        // Simulated pointer positions are whole pixels, so an asked x of 10.6 arrives as 11.
        // Expected angles have to start from the rounded point to agree with the tool's to 1e-9.
        const QPointF pixel = p.toPoint();
        return std::atan2(pixel.y() - centre().y(), pixel.x() - centre().x());
    }

    // Members are initialised after the base class and before the constructor's body. The
    // overlay's tool thus exists when the recorder attaches to it, and the probe exists when the
    // body puts it on the stack.
    Reports reports{tool(kAxial)};
    std::shared_ptr<img::test::ProbeTool> probe = std::make_shared<img::test::ProbeTool>();
};

TEST(GuideOverlayTool, TheOverlayIsActiveWhereTheCrosshairIs) {
    ToolViews f;
    EXPECT_TRUE(f.axial().active);
    EXPECT_TRUE(f.axial().takesInput);
    EXPECT_TRUE(f.overlay(kAxial).isVisible());
    EXPECT_TRUE(f.overlay(kAxial).testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(f.widget(kAxial).devicePixelRatioF(), test::ExpectedRatio());
    const QPointF shown = f.view(kAxial)->worldToWidget(f.state.crosshair());
    EXPECT_NEAR(f.centre().x(), shown.x(), 1e-9);
    EXPECT_NEAR(f.centre().y(), shown.y(), 1e-9);
}

TEST(GuideOverlayTool, APressReleasedWithinFivePixelsReportsNothing) {
    struct Case {
        const char* name;
        ToolMode mode;
        // A pointer to a member function rather than a point, because the target's place is known
        // only once the case's own views exist.
        QPointF (ToolViews::*target)() const;
        GuideDragState pressed;
    };
    const auto rotateHandle = &ToolViews::rotateHandle;
    const auto onLine = &ToolViews::onLine;
    const auto centre = &ToolViews::centre;
    const Case cases[] = {
        {"crossing", ToolMode::Crosshair, centre, GuideDragState::CentrePressed},
        {"rotation handle", ToolMode::Rotate, rotateHandle, GuideDragState::RotatePressed},
        {"line", ToolMode::Rotate, onLine, GuideDragState::LinePressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolViews f(c.mode);
        // Taken once before the press, so the later offsets are measured from the pressed point
        // even if the model changes meanwhile.
        const QPointF at = (f.*c.target)();
        f.press(kAxial, at);
        EXPECT_EQ(f.axial().dragState, c.pressed);
        f.moveTo(kAxial, at + QPointF(3, 3));  // 4.2 pixels
        EXPECT_EQ(f.axial().dragState, c.pressed);
        f.release(kAxial, at + QPointF(3, 3));
        EXPECT_EQ(f.axial().dragState, GuideDragState::Idle);
        EXPECT_TRUE(f.reports.log.empty());
        // The message is evaluated only when the check fails, that is when the log has an entry,
        // so front() is never called on an empty log.
        EXPECT_TRUE(f.probe->log.empty()) << "the probe below saw " << f.probe->log.front();
    }
    // The slab handle, with a band to put it beside the guide.
    ToolViews f(ToolMode::Rotate);
    f.state.setSlabEnabled(true);
    // Asked for after the slab is on, since the band decides how far from the guide the handle
    // lies.
    const QPointF slab = f.slabHandle(1);
    f.press(kAxial, slab);
    EXPECT_EQ(f.axial().dragState, GuideDragState::SlabPressed);
    // A release 4 pixels away, with no move in between, is still within the five pixels and must
    // end the press without a report.
    f.release(kAxial, slab + QPointF(0, 4));
    EXPECT_TRUE(f.reports.log.empty());
}

TEST(GuideOverlayTool, InCrosshairModeAPressAwayFromTheCrossingIsTakenAndReachesNothingBelow) {
    ToolViews f(ToolMode::Crosshair);
    // The start is about 41 pixels from the crossing, too far to grab it. The overlay still takes
    // the press, so neither log may get an entry.
    f.drag(kAxial, f.centre() + QPointF(40, 10), f.centre() + QPointF(80, 30));
    EXPECT_TRUE(f.reports.log.empty());
    EXPECT_TRUE(f.probe->log.empty());
    // The other buttons pass: a right drag reaches the tools below.
    f.press(kAxial, f.centre() + QPointF(40, 10), Qt::RightButton);
    f.release(kAxial, f.centre() + QPointF(40, 10), Qt::RightButton);
    EXPECT_EQ(f.probe->withoutMoves(), (std::vector<std::string>{"press right", "release right"}));
}

TEST(GuideOverlayTool, ACrossingDragReportsEveryMoveFromFivePixelsOn) {
    ToolViews f(ToolMode::Crosshair);
    // Rounded to a whole pixel, so that the positions reported later equal this point plus the
    // offsets exactly.
    const QPointF from = f.centre().toPoint();
    f.press(kAxial, from);
    f.moveTo(kAxial, from + QPointF(2, 0));
    // Exactly five pixels from the press already starts the drag, while the two pixels before stay
    // silent. The release at the place of the last move adds no report, which leaves two.
    f.moveTo(kAxial, from + QPointF(5, 0));
    f.moveTo(kAxial, from + QPointF(9, -4));
    EXPECT_EQ(f.axial().dragState, GuideDragState::CentreDragging);
    EXPECT_EQ(f.axial().hover, (GuideTarget{GuideHoverAxis::Centre, GuidePart::Centre}));
    f.release(kAxial, from + QPointF(9, -4));
    ASSERT_EQ(f.reports.log, (std::vector<std::string>{"centre", "centre"}));
    EXPECT_EQ(f.reports.positions[0], from + QPointF(5, 0));
    EXPECT_EQ(f.reports.positions[1], from + QPointF(9, -4));
    EXPECT_TRUE(f.probe->log.empty());
}

TEST(GuideOverlayTool, ShiftSnapsTheRotationToFifteenDegreeSteps) {
    ToolViews f(ToolMode::Rotate);
    const double radius =
        std::hypot(f.rotateHandle().x() - f.centre().x(), f.rotateHandle().y() - f.centre().y());
    f.press(kAxial, f.rotateHandle(), Qt::LeftButton, Qt::ShiftModifier);
    // Totals snap to the nearest multiple of 15 degrees, and a report goes out when the snapped
    // total changes. Here 5 snaps to 0, 10 snaps to 15 and is reported, and 15 and 20 stay at 15.
    for (const double degrees : {5.0, 10.0, 15.0, 20.0}) {
        f.moveTo(kAxial, f.atAngle(degrees * kDegree, radius), Qt::ShiftModifier);
    }
    // A drag of 20 degrees: one step of 15, reported as the total passed 7.5.
    ASSERT_EQ(f.reports.increments.size(), 1u);
    EXPECT_NEAR(f.reports.increments[0], 15 * kDegree, 1e-9);
    EXPECT_EQ(f.reports.log[0], "rotate 1");
    // The next step begins at 22.5 degrees: 22 still snaps to 15 and reports nothing, while 23
    // snaps to 30 and reports the difference of 15.
    f.moveTo(kAxial, f.atAngle(22.0 * kDegree, radius), Qt::ShiftModifier);
    EXPECT_EQ(f.reports.increments.size(), 1u);
    f.moveTo(kAxial, f.atAngle(23.0 * kDegree, radius), Qt::ShiftModifier);
    ASSERT_EQ(f.reports.increments.size(), 2u);
    EXPECT_NEAR(f.reports.increments[1], 15 * kDegree, 1e-9);
    // Shift let go: the difference to the drag's own total of about 25 degrees.
    const QPointF last = f.atAngle(25.0 * kDegree, radius);
    f.moveTo(kAxial, last);
    ASSERT_EQ(f.reports.increments.size(), 3u);
    const double total = f.pointerAngle(last) - f.pointerAngle(f.rotateHandle());
    EXPECT_NEAR(total, 25 * kDegree, 1 * kDegree);
    // Two steps of 15 have been reported, 30 degrees in all, while the pointer has turned about
    // 25. The unsnapped total therefore needs a correction of about -5 degrees, which keeps the
    // sum of the increments equal to the real turn.
    EXPECT_NEAR(f.reports.increments[2], total - 30 * kDegree, 1e-9);
    f.release(kAxial, f.atAngle(25.0 * kDegree, radius));
}

TEST(GuideOverlayTool, ARotationThroughTheAtan2JumpReportsSmallSteps) {
    ToolViews f(ToolMode::Rotate);
    // Of the two rotation handles of a horizontal guide, the one left of the crossing lies at
    // atan2 = pi.
    ASSERT_NEAR(std::abs(f.axial().guideAxisA.x()), 1.0, 1e-9);
    const double radius =
        std::hypot(f.rotateHandle().x() - f.centre().x(), f.rotateHandle().y() - f.centre().y());
    const auto atScreenAngle = [&f, radius](double degrees) {
        return f.centre() +
               radius * QPointF(std::cos(degrees * kDegree), std::sin(degrees * kDegree));
    };
    const QPointF left = atScreenAngle(180);
    f.press(kAxial, left);
    ASSERT_EQ(f.axial().dragState, GuideDragState::RotatePressed);
    // The moves turn by about -8, 4, 8 and 4 degrees, 8 in all. Between 176 and 184 the atan2
    // value goes from 176 to -176, a raw difference of -352 degrees that has to be folded back to
    // 8.
    for (const double degrees : {172.0, 176.0, 184.0, 188.0}) {
        f.moveTo(kAxial, atScreenAngle(degrees));
    }
    const QPointF last = atScreenAngle(188);
    f.release(kAxial, last);
    ASSERT_EQ(f.reports.increments.size(), 4u);
    double total = 0;
    for (const double increment : f.reports.increments) {
        // The largest step is about 8 degrees, so the limit of 10 leaves room for pixel rounding
        // and still catches a step that took in a full turn.
        EXPECT_LT(std::abs(increment), 10 * kDegree);
        total += increment;
    }
    // The turn between the two pixels, whichever side of the jump each lies on.
    const double turned =
        std::remainder(f.pointerAngle(last) - f.pointerAngle(left), 2 * std::numbers::pi);
    // The remainder brings the expected turn into the range from -pi to pi: -172 - 180 = -352
    // degrees becomes 8. Without it the sum of small steps would be compared with a turn the other
    // way round.
    EXPECT_NEAR(total, turned, 1e-9);
    EXPECT_NEAR(total, 8 * kDegree, 1 * kDegree);
}

TEST(GuideOverlayTool, ASlabDragReportsThePositiveDistanceOnBothSidesOfTheGuide) {
    ToolViews f(ToolMode::Rotate);
    f.state.setSlabEnabled(true);
    const QPointF handle = f.slabHandle(1);
    // Guide A's direction turned by a right angle. For a guide along (1, 0) this is (0, 1),
    // downwards on the screen.
    const QPointF across(-f.axial().guideAxisA.y(), f.axial().guideAxisA.x());
    // Steps back from the handle by the band's half width to land on the guide, so that the 30
    // pixels below are measured from the guide and not from the band's edge.
    const QPointF onGuide = handle - f.axial().slabHalfWidthA * across;
    f.press(kAxial, handle);
    f.moveTo(kAxial, onGuide + 30 * across);
    f.moveTo(kAxial, onGuide - 30 * across);
    f.release(kAxial, onGuide - 30 * across);
    ASSERT_EQ(f.reports.distances.size(), 2u);
    EXPECT_EQ(f.reports.log[0], "slab 1");
    // Rounding to whole pixels can shift the pointer by up to about 0.71 pixel, which the
    // tolerance of 0.75 covers. The comparison of the two sides allows twice that, as both points
    // are rounded.
    EXPECT_NEAR(f.reports.distances[0], 30, 0.75);
    EXPECT_NEAR(f.reports.distances[1], f.reports.distances[0], 1.5);
}

TEST(GuideOverlayTool, ALineDragReportsThePreviousAndTheCurrentPosition) {
    ToolViews f(ToolMode::Rotate);
    const QPointF start = f.onLine().toPoint();
    f.press(kAxial, start);
    f.moveTo(kAxial, start + QPointF(0, 6));
    f.moveTo(kAxial, start + QPointF(0, 10));
    EXPECT_EQ(f.axial().hover, (GuideTarget{GuideHoverAxis::GuideA, GuidePart::Line}));
    f.release(kAxial, start + QPointF(0, 10));
    EXPECT_EQ(f.reports.log, (std::vector<std::string>{"line 1", "line 1"}));
    // The first step starts at the press and not where the drag was recognised, so the pixels
    // moved before the threshold aren't lost. After that each step starts where the previous one
    // ended, and the steps add up to the whole drag.
    EXPECT_EQ(f.reports.positions,
              (std::vector<QPointF>{start, start + QPointF(0, 6), start + QPointF(0, 6),
                                    start + QPointF(0, 10)}));
}

TEST(GuideOverlayTool, WheelTurnsReportNotches) {
    struct Case {
        int units;
        double notches;
    };
    // One notch is 120 units of a wheel turn. The 60 units must come out as half a notch and not
    // be rounded away, and the sign keeps the direction.
    for (const Case c : {Case{120, 1.0}, Case{-240, -2.0}, Case{60, 0.5}}) {
        ToolViews f(ToolMode::Crosshair);
        f.wheel(kAxial, {50, 50}, c.units, Qt::ShiftModifier);
        ASSERT_EQ(f.reports.notches.size(), 1u) << c.units;
        EXPECT_DOUBLE_EQ(f.reports.notches[0], c.notches);
        EXPECT_EQ(f.reports.modifiers[0], Qt::ShiftModifier);
        EXPECT_TRUE(f.probe->log.empty());
    }
    // A purely horizontal turn, or a tool the overlay passes, goes on down the stack.
    ToolViews f(ToolMode::Crosshair);
    f.probe->takesWheel = true;
    const QPointF inWindow = f.inHost(kAxial, {50, 50});
    // The event is built by hand to have an angle of 120 across and 0 up or down, leaving the
    // overlay no vertical turn to report.
    QWheelEvent sideways(inWindow, f.host.mapToGlobal(inWindow), QPoint(), QPoint(120, 0),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.window(), &sideways);
    f.setToolMode(ToolMode::Pan);
    f.wheel(kAxial, {50, 50}, 120);
    EXPECT_TRUE(f.reports.notches.empty());
    // One entry comes from the sideways turn in the crosshair tool and one from the vertical turn
    // in the pan tool.
    EXPECT_EQ(f.probe->log, (std::vector<std::string>{"wheel", "wheel"}));
}

TEST(GuideOverlayTool, AMeasurementPointDragsFromTheFirstMoveAndAMissIsAClick) {
    ToolViews f(ToolMode::Length);
    OverlayMeasurement measurement;
    measurement.measurementId = 12;
    measurement.points = {{60, 60}, {120, 90}};
    // Put straight into the overlay's model, without going through the fixture's inputs. The point
    // at (120, 90) has index 1, which the reports below carry.
    f.overlay(kAxial).model().measurements = {measurement};
    // About 1.4 pixels from the point at (120, 90), close enough to take hold of it.
    f.press(kAxial, {121, 91});
    // A move of a single pixel is already reported: a measurement point has no five-pixel
    // threshold, unlike the crossing, the handles and the lines.
    f.moveTo(kAxial, {122, 91});
    f.moveTo(kAxial, {130, 95});
    EXPECT_EQ(f.axial().dragState, GuideDragState::HandleDragging);
    f.release(kAxial, {130, 95});
    EXPECT_EQ(f.axial().dragState, GuideDragState::Idle);
    // An id of 0 and an index of -1 mean that no point is held. Both have to be reset with the
    // state, since 0 is a valid point index.
    EXPECT_EQ(f.axial().draggedMeasurementId, 0);
    EXPECT_EQ(f.axial().draggedPointIndex, -1);
    f.press(kAxial, {200, 40});
    f.release(kAxial, {200, 40});
    EXPECT_EQ(f.reports.log,
              (std::vector<std::string>{"select 12", "handle 12 1", "handle 12 1", "click"}));
    // The reported place is the pointer itself: the offset of (1, 1) at which the point was
    // grabbed isn't subtracted.
    EXPECT_EQ(f.reports.positions, (std::vector<QPointF>{{122, 91}, {130, 95}, {200, 40}}));
    EXPECT_TRUE(f.probe->log.empty());
    // Hovering shows whether a point is under the pointer.
    f.moveTo(kAxial, {61, 59});
    EXPECT_EQ(f.widget(kAxial).cursor().shape(), Qt::SizeAllCursor);
    // This place is 30 pixels from the first point and further from the second, so neither is
    // under the pointer.
    f.moveTo(kAxial, {90, 59});
    EXPECT_EQ(f.widget(kAxial).cursor().shape(), Qt::CrossCursor);
}

TEST(GuideOverlayTool, ADoubleClickOnTheCrossingReachesTheWindowsToolBelow) {
    ToolViews f(ToolMode::Crosshair);
    auto window = std::make_shared<img::test::ProbeTool>();
    window->takesDoubleClick = true;
    f.widget(kAxial).toolStack().setTool(img::ToolLayer::Window, window);
    QTest::mouseDClick(f.window(), Qt::LeftButton, {}, f.inHost(kAxial, f.centre()));
    f.settle();
    EXPECT_EQ(window->consumedDoubleClicks, 1);
    // A press on the crossing can start a drag in this mode, so the idle state and the empty log
    // show that the double click leaves none behind.
    EXPECT_EQ(f.axial().dragState, GuideDragState::Idle);
    EXPECT_TRUE(f.reports.log.empty());
}

TEST(GuideOverlayTool, ReleasingAnotherButtonLeavesTheDragRunning) {
    ToolViews f(ToolMode::Crosshair);
    const QPointF from = f.centre();
    f.press(kAxial, from);
    f.moveTo(kAxial, from + QPointF(10, 0));
    for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        // The other buttons go down and up while the left one is still held. The tool has to look
        // at which button was released, or the first such release would end the drag.
        QTest::mousePress(f.window(), other, {}, f.inHost(kAxial, from + QPointF(10, 0)));
        QTest::mouseRelease(f.window(), other, {}, f.inHost(kAxial, from + QPointF(10, 0)));
        f.settle();
        EXPECT_EQ(f.axial().dragState, GuideDragState::CentreDragging);
    }
    f.moveTo(kAxial, from + QPointF(20, 0));
    f.release(kAxial, from + QPointF(20, 0));
    EXPECT_EQ(f.reports.log, (std::vector<std::string>{"centre", "centre"}));
    // A right press normally goes on to the tools below, but during a drag it must not reach them.
    EXPECT_TRUE(f.probe->log.empty());
}

// The view shows the cursor drawn from that tool icon.
void ExpectToolCursor(const QWidget& view, const char* icon) {
    const QCursor expected = MakeToolCursor(icon);
    // Makes sure first that the icon gave a real bitmap. If it didn't, the comparison of the two
    // cursor pictures would say nothing about the icon.
    ASSERT_EQ(expected.shape(), Qt::BitmapCursor) << icon;
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(view.cursor().pixmap().toImage(), expected.pixmap().toImage()) << icon;
}

TEST(GuideOverlayTool, HoverHighlightsAndCursors) {
    ToolViews f(ToolMode::Crosshair);
    img::SliceViewWidget& view = f.widget(kAxial);
    // About 11 pixels from the crossing still counts as being on it; the next place, about 67
    // pixels away, touches no part of the guides.
    f.moveTo(kAxial, f.centre() + QPointF(10, 5));
    EXPECT_EQ(f.axial().hover, (GuideTarget{GuideHoverAxis::Centre, GuidePart::Centre}));
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);
    f.moveTo(kAxial, f.centre() + QPointF(60, 30));
    EXPECT_EQ(f.axial().hover, GuideTarget{});
    ExpectToolCursor(view, "crosshair");

    f.setToolMode(ToolMode::Rotate);
    f.moveTo(kAxial, f.rotateHandle() + QPointF(2, 0));
    EXPECT_EQ(f.axial().hover, (GuideTarget{GuideHoverAxis::GuideA, GuidePart::RotateHandle}));
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    f.moveTo(kAxial, f.onLine() + QPointF(0, 3));
    EXPECT_EQ(f.axial().hover, (GuideTarget{GuideHoverAxis::GuideA, GuidePart::Line}));
    EXPECT_EQ(view.cursor().shape(), Qt::SizeVerCursor);
    // Leaving the view for the next one clears the hover.
    f.moveTo(MprPlane::Coronal, {20, 20});
    // The axial view gets no further move of its own here, so its hover has to be cleared when the
    // pointer leaves. Otherwise the line would stay highlighted.
    EXPECT_EQ(f.axial().hover, GuideTarget{});
    // With nothing hovered, the cursor returns from the line's shape to the icon of the current
    // tool.
    ExpectToolCursor(view, "rotate");

    // A tool the overlay passes gives the view back the cursor its render window carries.
    f.view(kAxial)->setCursor(Qt::OpenHandCursor);
    f.setToolMode(ToolMode::Pan);
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
}

TEST(GuideOverlayTool, AChangeOfWhatTheOverlayTakesAbandonsTheDrag) {
    ToolViews f(ToolMode::Crosshair);
    const QPointF from = f.centre();
    f.press(kAxial, from);
    f.moveTo(kAxial, from + QPointF(10, 0));
    ASSERT_EQ(f.axial().dragState, GuideDragState::CentreDragging);
    f.inputs.guideLinesShown = false;
    f.refresh();
    // Checked before the button is released: the refresh itself ends the drag, so the tool is idle
    // while the button is still down.
    EXPECT_EQ(f.axial().dragState, GuideDragState::Idle);
    EXPECT_EQ(f.axial().hover, GuideTarget{});
    EXPECT_FALSE(f.axial().takesInput);
    f.moveTo(kAxial, from + QPointF(20, 0));
    f.release(kAxial, from + QPointF(20, 0));
    // The single entry dates from the move before the lines were hidden. The later move and the
    // release belong to an abandoned drag and must not be reported.
    EXPECT_EQ(f.reports.log, (std::vector<std::string>{"centre"}));
    // With the guide lines off the crosshair tool's presses reach the tools below.
    f.probe->clearLog();
    f.drag(kAxial, from, from + QPointF(20, 0));
    // The press starts at the crossing, which the overlay would take if its lines were shown. Now
    // the probe gets both the press and the release, and the overlay's own log doesn't grow.
    EXPECT_EQ(f.probe->withoutMoves(), (std::vector<std::string>{"press left", "release left"}));
    EXPECT_EQ(f.reports.log, (std::vector<std::string>{"centre"}));
}

}  // namespace
}  // namespace velk
