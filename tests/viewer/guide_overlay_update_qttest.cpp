/*
 * Checks that the overlay model of each MPR view follows the viewer state, the chosen tool and the
 * inputs, and that a flash fades out and stops. The tests build an OverlayViews, change something
 * in it and read the models back. A change through `state` is expected to reach the models by
 * itself, while a write to `inputs` is a plain assignment that shows only after refresh(),
 * setToolMode() or a later state change. Models are often held by reference, so a reference taken
 * before a change reads the new values after it.
 */
#include "overlay_views_fixture.h"
#include "view_input_fixtures.h"
#include "viewer/mpr/PlaneVectorGeometry.h"
#include "viewer/overlay/OrientationCode.h"
#include "viewer/overlay/ScaleBar.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace velk {
namespace {

using test::OverlayViews;

// Radians in one degree: rotateGuides and atan2 work in radians, so 30 * kDegree is about 0.524.
constexpr double kDegree = std::numbers::pi / 180.0;

// Joins the letters in the order right, left, top, bottom, so "LRAP" means L at the right edge, R
// at the left, A at the top and P at the bottom. The expected strings below depend on this order.
std::string Letters(const GuideOverlayModel& m) {
    return (OrientationLetter(m.orientationRight) + OrientationLetter(m.orientationLeft) +
            OrientationLetter(m.orientationTop) + OrientationLetter(m.orientationBottom))
        .toStdString();
}

// Points along each guide of a view lie in the plane that guide stands for, through the
// crosshair.
void ExpectGuidesOnTheirPlanes(OverlayViews& f, MprPlane plane) {
    const GuideOverlayModel& m = f.model(plane);
    const auto [a, b] = GuidePlanesOf(plane);
    // Guide A is paired with the first plane of GuidePlanesOf and guide B with the second;
    // swapping either pair would test a guide against the wrong plane.
    for (const auto& [other, axis] : {std::pair{a, m.guideAxisA}, std::pair{b, m.guideAxisB}}) {
        const img::Vec3 normal = f.view(other)->renderer().currentPlane().normal();
        // Two points on opposite sides of the crossing pin down the whole line, so a guide that is
        // tilted or shifted off its plane fails at one of them at least.
        for (const double along : {-70.0, 45.0}) {
            const img::Vec3 world = f.view(plane)->widgetToWorld(m.centre + along * axis);
            EXPECT_NEAR(img::dot(world - f.state.crosshair(), normal), 0.0, 1e-6)
                << "view " << MprPlaneIndex(plane) << ", guide of " << MprPlaneIndex(other);
        }
    }
}

TEST(GuideOverlayUpdate, TheCrossingIsTheCrosshairInWidgetPixelsAtTheScreensRatio) {
    OverlayViews f;
    const double r = test::ExpectedRatio();
    // A fractional index puts the crosshair between voxel centres, so a crossing snapped to a
    // voxel would not pass.
    f.state.applyCrosshairPosition(f.image->geometry().indexToWorld({11.3, 20.6, 7.2}));
    for (const MprPlane plane : kMprPlanes) {
        SCOPED_TRACE(MprPlaneIndex(plane));
        const img::SliceRenderer& renderer = f.view(plane)->renderer();
        const double h = renderer.camera().viewportHeight();
        // The camera's viewport is in device pixels and the fixture's height in widget pixels,
        // hence the factor r.
        ASSERT_EQ(h, f.height * r);
        const img::Vec2 display = renderer.worldToDisplay(f.state.crosshair());
        EXPECT_NEAR(f.model(plane).centre.x(), display.x / r, 1e-9);
        // Display y grows upwards and widget y downwards, so y is flipped in device pixels before
        // the division by the ratio. With h = 400, r = 2 and display.y = 100 the crossing lies at
        // widget y 150.
        EXPECT_NEAR(f.model(plane).centre.y(), (h - display.y) / r, 1e-9);
        EXPECT_EQ(f.overlay(plane).geometry(), f.widget(plane).rect());
        EXPECT_TRUE(f.overlay(plane).isVisible());
    }
}

TEST(GuideOverlayUpdate, OutsideMprOrWithoutACrosshairTheOverlaysHideAndTakeNothing) {
    for (const ToolMode mode : {ToolMode::Crosshair, ToolMode::Rotate, ToolMode::Length}) {
        for (const bool reset : {false, true}) {
            SCOPED_TRACE(testing::Message() << "tool " << static_cast<int>(mode)
                                            << (reset ? ", viewer reset" : ", 2D review"));
            OverlayViews f;
            f.setToolMode(mode);
            auto probe = std::make_shared<img::test::ProbeTool>();
            // The probe accepts a press of any button, so a press that misses it must have been
            // taken by something in front of it.
            probe->takesPress = img::test::ProbeTool::anyButton();
            f.widget(MprPlane::Coronal).toolStack().setTool(img::ToolLayer::Measurement, probe);
            if (reset) {
                // No refresh() follows the reset: the overlays have to hide on the state's own
                // change. The switch to 2D in the other branch is an input and needs one.
                f.state.resetViewerState();
            } else {
                f.inputs.viewMode = ViewMode::TwoD;
                f.refresh();
            }
            for (const MprPlane plane : kMprPlanes) {
                EXPECT_FALSE(f.model(plane).active);
                EXPECT_FALSE(f.overlay(plane).isVisible());
            }
            f.drag(MprPlane::Coronal, {150, 120}, {170, 130});
            // Press and release both reach the tool stack of the view, which shows that the hidden
            // overlay keeps neither, even with a tool that would use the overlay in MPR.
            EXPECT_EQ(probe->withoutMoves(),
                      (std::vector<std::string>{"press left", "release left"}));
        }
    }
}

TEST(GuideOverlayUpdate, EachViewShowsTheOtherTwoPlanesInTheirColours) {
    OverlayViews f;
    const QPointF horizontal(1, 0), vertical(0, 1);
    for (const MprPlane plane : kMprPlanes) {
        SCOPED_TRACE(MprPlaneIndex(plane));
        const GuideOverlayModel& m = f.model(plane);
        EXPECT_TRUE(m.guidesShown);
        EXPECT_TRUE(m.centreShown);
        // Guide A runs horizontally and guide B vertically. Only the absolute value is checked,
        // because the axis may point either way along its line.
        EXPECT_NEAR(std::abs(m.guideAxisA.x()), 1.0, 1e-12);
        EXPECT_NEAR(std::abs(m.guideAxisB.y()), 1.0, 1e-12);
        const auto [a, b] = GuidePlanesOf(plane);
        EXPECT_EQ(m.colourA, GuideColourOf(a));
        EXPECT_EQ(m.colourB, GuideColourOf(b));
        ExpectGuidesOnTheirPlanes(f, plane);
    }
    EXPECT_EQ(GuideColourOf(MprPlane::Axial), QColor("#2D7FF9"));
    EXPECT_EQ(GuideColourOf(MprPlane::Coronal), QColor("#2ECC71"));
    EXPECT_EQ(GuideColourOf(MprPlane::Sagittal), QColor("#FF4D4F"));
}

TEST(GuideOverlayUpdate, AfterA30DegreeTurnTheGuidesFollowThePlanes) {
    OverlayViews f;
    f.setToolMode(ToolMode::Rotate);
    // Copied by value, since the model changes with the turn below.
    const QPointF before = f.model(MprPlane::Axial).guideAxisA;
    ASSERT_TRUE(f.state.rotateGuides(MprPlane::Axial, 30 * kDegree));
    f.settle();
    // The axial guides turned clockwise on the screen, keeping their sides.
    const QPointF after = f.model(MprPlane::Axial).guideAxisA;
    // With y pointing down, a growing angle is a clockwise turn on the screen. The plain
    // difference can be a full turn off, for example from 170 to -160 degrees it is -330;
    // std::remainder brings that back to 30.
    const double turned = std::atan2(after.y(), after.x()) - std::atan2(before.y(), before.x());
    EXPECT_NEAR(std::remainder(turned, 2 * std::numbers::pi), 30 * kDegree, 1e-9);
    // A positive dot product means the axis kept its direction: 30 degrees gives about 0.87, an
    // axis flipped to the other side about -0.87.
    EXPECT_GT(after.x() * before.x() + after.y() * before.y(), 0.0);
    for (const MprPlane plane : kMprPlanes) {
        ExpectGuidesOnTheirPlanes(f, plane);
    }
}

TEST(GuideOverlayUpdate, GuideLinesOffHideGuidesAndCrossingAndLetTheCrosshairToolThrough) {
    OverlayViews f;
    // Takes effect with the setToolMode call in the loop, so no refresh() is needed here.
    f.inputs.guideLinesShown = false;
    for (const ToolMode mode : {ToolMode::Crosshair, ToolMode::Rotate}) {
        f.setToolMode(mode);
        const GuideOverlayModel& m = f.model(MprPlane::Sagittal);
        EXPECT_TRUE(m.active);
        EXPECT_FALSE(m.guidesShown);
        EXPECT_FALSE(m.centreShown);
        // With neither guides nor crossing to grab, the overlay must leave the pointer to the view
        // below it.
        EXPECT_FALSE(m.takesInput);
    }
    // A measuring tool still takes input and the annotations still show.
    f.setToolMode(ToolMode::Angle);
    const GuideOverlayModel& m = f.model(MprPlane::Sagittal);
    EXPECT_TRUE(m.takesInput);
    EXPECT_EQ(m.interaction, OverlayInteraction::Measure);
    EXPECT_TRUE(m.annotationsShown);
    EXPECT_FALSE(m.cornerTexts[2].isEmpty());
}

TEST(GuideOverlayUpdate, InteractionFromTheTool) {
    const std::pair<ToolMode, OverlayInteraction> cases[] = {
        {ToolMode::WindowLevel, OverlayInteraction::PassThrough},
        {ToolMode::Crosshair, OverlayInteraction::Crosshair},
        {ToolMode::Pan, OverlayInteraction::PassThrough},
        {ToolMode::Scroll, OverlayInteraction::PassThrough},
        {ToolMode::Zoom, OverlayInteraction::PassThrough},
        {ToolMode::Rotate, OverlayInteraction::Rotate},
        {ToolMode::Length, OverlayInteraction::Measure},
        {ToolMode::Angle, OverlayInteraction::Measure},
        {ToolMode::Probe, OverlayInteraction::Measure},
        {ToolMode::RectangleRoi, OverlayInteraction::Measure},
        {ToolMode::EllipseRoi, OverlayInteraction::Measure},
        {static_cast<ToolMode>(11), OverlayInteraction::PassThrough},
    };
    // The last row casts a bare number to ToolMode, so the mapping must also answer for a value
    // given without a name, and let its input pass.
    for (const auto& [mode, interaction] : cases) {
        EXPECT_EQ(OverlayInteractionFor(mode), interaction) << static_cast<int>(mode);
    }
}

TEST(GuideOverlayUpdate, SlabBandsShowTheSlabOfThePlaneEachGuideStandsFor) {
    OverlayViews f;
    const double r = test::ExpectedRatio();
    EXPECT_EQ(f.model(MprPlane::Axial).slabHalfWidthA, 0.0);
    f.state.setSlabEnabled(true);
    f.state.setSlabHalfSlices(MprPlane::Coronal, 3);
    f.state.setSlabHalfSlices(MprPlane::Sagittal, 1);
    const GuideOverlayModel& axial = f.model(MprPlane::Axial);
    const img::SliceRenderer& renderer = f.view(MprPlane::Axial)->renderer();
    // Coronal slices are 0.75 mm apart, sagittal 0.6 mm: (n + 0.5) spacings in widget pixels.
    const double pixelsPerMm = renderer.camera().zoom() / r;
    // Three slices to each side plus half of the middle one: 3.5 * 0.75 = 2.625 mm for guide A,
    // and 1.5 * 0.6 = 0.9 mm for guide B. Mixing up the two planes would change both widths.
    EXPECT_NEAR(axial.slabHalfWidthA, 3.5 * 0.75 * pixelsPerMm, 1e-9);
    EXPECT_NEAR(axial.slabHalfWidthB, 1.5 * 0.6 * pixelsPerMm, 1e-9);
    // The coronal plane is guide A in the axial view but guide B in the sagittal one, and its band
    // must follow the plane, not the letter.
    EXPECT_NEAR(
        f.model(MprPlane::Sagittal).slabHalfWidthB,
        f.state.slabHalfWidthPixels(MprPlane::Coronal, f.view(MprPlane::Sagittal)->renderer(), r),
        1e-12);
    f.state.setSlabEnabled(false);
    EXPECT_EQ(axial.slabHalfWidthA, 0.0);
    EXPECT_EQ(axial.slabHalfWidthB, 0.0);
}

TEST(GuideOverlayUpdate, OrientationLettersCornerTextsAndScaleBar) {
    OverlayViews f;
    f.inputs.study = {"Doe^Jane", "1.2.840.99", "CT", "20240105", "Dental CBCT"};
    // The level comes first and the window second, while the corner text below prints them the
    // other way round.
    f.inputs.levelWindow = img::LevelWindow(400, 1800);
    f.inputs.slabMethod = "MIP";
    f.state.setSlabEnabled(true);
    f.refresh();
    EXPECT_EQ(Letters(f.model(MprPlane::Axial)), "LRAP");
    EXPECT_EQ(Letters(f.model(MprPlane::Coronal)), "LRSI");
    EXPECT_EQ(Letters(f.model(MprPlane::Sagittal)), "PASI");

    const GuideOverlayModel& coronal = f.model(MprPlane::Coronal);
    const img::Stepper& stepper = f.view(MprPlane::Coronal)->renderer().navigator().stepper();
    const img::Vec3 c = f.state.crosshair();
    // The location is the crosshair's distance from the world origin along the plane's normal. The
    // normal must have length 1 for the result to be in millimetres.
    const double location =
        img::dot(c, NormalizeVec3(f.view(MprPlane::Coronal)->renderer().currentPlane().normal()));
    EXPECT_EQ(coronal.cornerTexts[0].toStdString(), "Doe^Jane\n1.2.840.99\nCT  20240105");
    // The stepper counts from 0 and the text from 1.
    EXPECT_EQ(coronal.cornerTexts[1], QStringLiteral("Dental CBCT\nIm: %1/%2\nLoc: %3 mm")
                                          .arg(stepper.pos() + 1)
                                          .arg(stepper.steps())
                                          .arg(location, 0, 'f', 1));
    // The thickness is that of the view's own slab: 5 slices of 0.75 mm make 3.75 mm, shown as
    // 3.8.
    EXPECT_EQ(coronal.cornerTexts[2].toStdString(), "W: 1800  L: 400\nThk: 3.8 mm (5)\nMIP");
    EXPECT_EQ(coronal.cornerTexts[3], QStringLiteral("(%1, %2, %3) mm")
                                          .arg(c.x, 0, 'f', 1)
                                          .arg(c.y, 0, 'f', 1)
                                          .arg(c.z, 0, 'f', 1));

    const ScaleBar bar =
        ScaleBarPixels(&f.view(MprPlane::Coronal)->renderer(), test::ExpectedRatio(), f.width, c);
    EXPECT_GT(bar.lengthMm, 0.0);
    EXPECT_EQ(coronal.scaleBarLengthMm, bar.lengthMm);
    EXPECT_EQ(coronal.scaleBarLengthPx, bar.lengthPx);
    EXPECT_TRUE(coronal.annotationsShown);
    f.inputs.overlaysShown = false;
    f.refresh();
    EXPECT_FALSE(coronal.annotationsShown);
}

TEST(GuideOverlayUpdate, MeasurementsAreProjectedOntoTheOwnPlaneWithTheSlabsTolerance) {
    OverlayViews f;
    std::optional<img::Vec3> origin;
    std::optional<img::Vec3> normal;
    // Starts at a value that no projection gives, so a callback that never ran cannot pass for a
    // tolerance of 0.
    double tolerance = -1;
    double ratio = 0;
    const img::SliceRenderer* renderer = nullptr;
    // Each refresh of an overlay calls this and overwrites the captured values, so only the last
    // call can be examined.
    f.inputs.projectMeasurements = [&](const MeasurementProjection& p) {
        origin = p.planeOrigin;
        normal = p.planeNormal;
        tolerance = p.toleranceMm;
        ratio = p.devicePixelRatio;
        renderer = &p.renderer;
        OverlayMeasurement shown;
        shown.measurementId = 4;
        shown.points = {{10, 10}};
        return QList<OverlayMeasurement>{shown};
    };
    f.state.setSlabEnabled(true);
    f.state.setSlabHalfSlices(MprPlane::Sagittal, 3);
    const img::SliceRenderer& sagittal = f.view(MprPlane::Sagittal)->renderer();
    // The last refresh was the sagittal overlay's.
    ASSERT_TRUE(origin && normal);
    EXPECT_EQ(renderer, &sagittal);
    EXPECT_EQ(*origin, sagittal.currentPlane().origin());
    EXPECT_NEAR(img::norm(*normal - sagittal.currentPlane().normal()), 0.0, 1e-12);
    // The same half width as the slab's band, in millimetres: 3.5 * 0.6 = 2.1.
    EXPECT_NEAR(tolerance, 3.5 * 0.6, 1e-12);
    EXPECT_EQ(ratio, test::ExpectedRatio());
    EXPECT_EQ(f.model(MprPlane::Sagittal).measurements.size(), 1);
    f.state.setSlabEnabled(false);
    EXPECT_EQ(tolerance, 0.0);
}

// Runs the event loop until done() holds or the time is up. Timers fire only while events are
// processed, so a plain sleep would never let the flash fade. The condition is evaluated once more
// at the end, so success in the last pass still counts.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST(GuideOverlayFlash, FadesInSixStepsAndStops) {
    OverlayViews f;
    MprGuideOverlay& overlay = f.overlay(MprPlane::Coronal);
    // The timer is created by the first flash, so an overlay that never flashed has none.
    EXPECT_EQ(overlay.findChild<QTimer*>(), nullptr);
    overlay.flash();
    auto* timer = overlay.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 40);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(overlay.model().flashOpacity, 1.0);
    // The steps are called by hand and no events are processed in between, so the running timer
    // cannot add steps of its own.
    for (const double expected : {0.8, 0.6, 0.4, 0.2}) {
        overlay.fadeFlash();
        EXPECT_NEAR(overlay.model().flashOpacity, expected, 1e-12);
        EXPECT_TRUE(timer->isActive());
    }
    // Five subtractions of 0.2 leave a trace above 0; the sixth step ends the flash.
    overlay.fadeFlash();
    EXPECT_GT(overlay.model().flashOpacity, 0.0);
    EXPECT_LT(overlay.model().flashOpacity, 1e-12);
    EXPECT_TRUE(timer->isActive());
    overlay.fadeFlash();
    EXPECT_EQ(overlay.model().flashOpacity, 0.0);
    EXPECT_FALSE(timer->isActive());

    // On its own timer, and restarted at full strength by a flash while it runs.
    overlay.flash();
    overlay.fadeFlash();
    overlay.flash();
    EXPECT_EQ(overlay.model().flashOpacity, 1.0);
    // Six steps of 40 ms take about 240 ms; the long limit leaves room for a slow machine.
    EXPECT_TRUE(WaitFor([timer] { return !timer->isActive(); }, 5000));
    EXPECT_EQ(overlay.model().flashOpacity, 0.0);
    // Later flashes reuse the first timer, which also keeps the `timer` pointer above valid.
    EXPECT_EQ(overlay.findChildren<QTimer*>().size(), 1);
}

}  // namespace
}  // namespace velk
