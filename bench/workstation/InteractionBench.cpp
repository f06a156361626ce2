/*
 * Measures how quickly the MPR views repaint while the crosshair is dragged or the guides are
 * rotated, and compares this with VTK drawing the same slices. Mouse input goes to the real
 * window, one RepaintWatch on the application times the repaints, and the state of the views is
 * recorded after each measured step. The VTK views are created only when all of our own
 * measurements are over, and then replay the recorded states. A further run hovers over the
 * rotation handle and counts reslices.
 */
#include "InteractionBench.h"

#include <QElapsedTimer>
#include <QPixmap>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

#include "BenchMedian.h"
#include "MprViews.h"
#include "RepaintWatch.h"
#include "VtkSliceViews.h"
#include "imaging/core/Image.h"
#include "imaging/views/SliceView.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "workstation/window/MainWindow.h"

namespace velk::bench {

namespace {

constexpr int kWarmUps = 5;
// With the warm-ups each figure takes 46 rounds, of which 41 are recorded.
constexpr int kRepetitions = 41;
constexpr double kDegree = std::numbers::pi / 180.0;
// A crosshair move: the crossing point dragged this far, which moves several slices.
constexpr double kCrosshairStepPx = 12.0;
constexpr double kRotationStepDegrees = 2.0;

// Our side of one figure: the median repaint after warm-ups, and what the views showed after
// each measured repetition, for VTK to draw the same.
struct OurRepaints {
    double shownMs = 0.0;
    double paintedMs = 0.0;
    std::vector<ViewShots> shots;
};

// The input callback gets the round number with warm-ups included, so the first recorded round is
// r = 5. Each call must change every expected widget, as the timing waits for their repaints.
OurRepaints TimeOurRepaints(RepaintWatch& watch, const QElapsedTimer& clock, const MprViews& views,
                            const std::vector<QWidget*>& expected,
                            const std::function<void(int repetition)>& input) {
    OurRepaints ours;
    std::vector<double> shown, painted;
    for (int r = 0; r < kWarmUps + kRepetitions; ++r) {
        // Settling first keeps repaints left over from the previous round out of this round's
        // time.
        LetWindowSettle();
        const RepaintTime time = TimeRepaint(watch, clock, expected, [&] { input(r); });
        if (r < kWarmUps) continue;
        shown.push_back(time.shownMs);
        painted.push_back(time.paintedMs);
        // Recorded outside the timed call, so taking the shots does not add to the figure.
        ours.shots.push_back(ShotsOf(views));
    }
    ours.shownMs = MedianOf(shown);
    ours.paintedMs = MedianOf(painted);
    return ours;
}

std::vector<QWidget*> PicturesAndOverlays(const MprViews& views, const std::vector<int>& which) {
    std::vector<QWidget*> widgets;
    for (const int i : which) {
        widgets.push_back(views[i].picture);
        widgets.push_back(views[i].overlay);
    }
    return widgets;
}

// The counts are running totals; a caller takes the difference of two readings.
int ReslicesOf(const MprViews& views) {
    int count = 0;
    for (const MprView& view : views) count += view.picture->resliceCount();
    return count;
}

// PNGs of what our views and VTK's windows show, to look at: the same slices, the same tones.
void SavePictures(const std::array<QPixmap, 3>& ours, VtkSliceViews& vtk) {
    // The folder lies beside the binary's own directory: build/bin/tool would write to
    // build/test-artifacts/bench-workstation.
    const std::filesystem::path folder =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() /
        "test-artifacts" / "bench-workstation";
    std::filesystem::create_directories(folder);
    const char* names[] = {"axial", "coronal", "sagittal"};
    for (int v = 0; v < 3; ++v) {
        const std::string name = names[v];
        ours[v].save(QString::fromStdString(folder / ("ours-" + name + ".png")));
        vtk.picture(v).save(QString::fromStdString(folder / ("vtk-" + name + ".png")));
    }
}

void PrintFigure(const char* name, const OurRepaints& ours, double referenceMs) {
    std::printf("%s: ours %.1f ms to the end of the paints, %.1f ms on the screen\n", name,
                ours.paintedMs, ours.shownMs);
    // The ratio uses the time on the screen, not the end of the paints: 6 ms against a reference
    // of 15 ms gives 0.400 and meets the goal.
    std::printf("RESULT %s ours=%.1fms reference=%.1fms ratio=%.3f goal=<=0.5\n", name,
                ours.shownMs, referenceMs, ours.shownMs / referenceMs);
    std::fflush(stdout);
}

// Drags the axial view's crossing point back and forth: the coronal and sagittal slices move.
OurRepaints MeasureCrosshairMoves(QWidget& window, RepaintWatch& watch, const QElapsedTimer& clock,
                                  const MprViews& views) {
    const MprView& axial = views[0];
    // Copied, so that both ends of the drag stay fixed while the crossing point moves.
    const QPointF centre = axial.overlay->model().centre;
    const QPointF there = centre + QPointF(kCrosshairStepPx, kCrosshairStepPx);
    // The press and the first move are not timed. They leave the pointer at the far end, so round
    // 0, which goes to the centre, is already a real move.
    PressAt(window, axial, centre);
    MoveTo(window, axial, there);
    const OurRepaints ours =
        TimeOurRepaints(watch, clock, views, PicturesAndOverlays(views, {0, 1, 2}),
                        [&](int r) { MoveTo(window, axial, r % 2 == 0 ? centre : there); });
    // The last round, r = 45, is odd and ends at the far point; the release goes back to where the
    // drag began.
    ReleaseAt(window, axial, centre);
    LetWindowSettle();
    return ours;
}

// Hovers onto the axial view's rotation handle and off it again, counting the reslices.
int CountOverlayOnlyReslices(QWidget& window, RepaintWatch& watch, const QElapsedTimer& clock,
                             const MprViews& views, const QPointF& handle) {
    const MprView& axial = views[0];
    // The hover check in the loop relies on this reference showing the overlay's present state. As
    // for the resting point below: with the handle 100 px to the right of the centre, it lies 35
    // px right and 35 px down, at 45 degrees to the arm.
    const GuideOverlayModel& model = axial.overlay->model();
    // Between the two guides, where nothing is hit.
    const QPointF off = model.centre + (handle - model.centre) * 0.35 +
                        QPointF(-(handle - model.centre).y(), (handle - model.centre).x()) * 0.35;
    int reslices = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        LetWindowSettle();
        const int before = ReslicesOf(views);
        TimeRepaint(watch, clock, {axial.overlay},
                    [&] { MoveTo(window, axial, r % 2 == 0 ? handle : off); });
        // Without this check, a pointer that missed the handle would also give zero reslices, and
        // the figure would mean nothing.
        const bool onHandle = model.hover.part == GuidePart::RotateHandle;
        if (onHandle != (r % 2 == 0)) throw std::runtime_error("the hover missed the handle");
        // Settling again lets a delayed reslice happen before the counter is read.
        LetWindowSettle();
        reslices += ReslicesOf(views) - before;
    }
    return reslices;
}

// Drags the axial view's rotation handle round the crossing point, step by step: the coronal
// and sagittal planes turn with it.
OurRepaints MeasureRotationSteps(QWidget& window, RepaintWatch& watch, const QElapsedTimer& clock,
                                 const MprViews& views, const QPointF& handle) {
    const MprView& axial = views[0];
    const QPointF centre = axial.overlay->model().centre;
    const QPointF arm = handle - centre;
    const double radius = std::hypot(arm.x(), arm.y());
    const double start = std::atan2(arm.y(), arm.x());
    // Gives the point on the circle through the handle, turned by the given angle from the
    // handle's starting direction.
    auto at = [&](double degrees) {
        const double a = start + degrees * kDegree;
        return centre + radius * QPointF(std::cos(a), std::sin(a));
    };
    PressAt(window, axial, handle);
    // Past the drag threshold: the drag is on, and every further step turns the planes.
    MoveTo(window, axial, at(4.0));
    // Round 0 goes to 6 degrees and round 45 to 96, always 2 degrees on from the last position, so
    // no round repeats a place. The axial view is not waited for, since its own plane does not
    // turn.
    const OurRepaints ours = TimeOurRepaints(
        watch, clock, views, PicturesAndOverlays(views, {1, 2}),
        [&](int r) { MoveTo(window, axial, at(4.0 + (r + 1) * kRotationStepDegrees)); });
    // This is 4 + 46 * 2 = 96 degrees, the position of the last step, so the release adds no
    // further turn.
    ReleaseAt(window, axial, at(4.0 + (kWarmUps + kRepetitions) * kRotationStepDegrees));
    LetWindowSettle();
    return ours;
}

}  // namespace

// The window must already show a study, and it is left in the Rotate tool mode with its planes
// turned.
void RunInteractionBench(BenchWorld& world, MainWindow& window) {
    const MprViews views = PrepareMprViews(window);
    const img::SliceRenderer& axialRenderer = views[0].picture->renderer();
    if (!axialRenderer.imageNode() || !axialRenderer.imageNode()->image())
        throw std::runtime_error("the window shows no image");
    const img::ImagePtr image = axialRenderer.imageNode()->image();
    const img::LevelWindow levelWindow = axialRenderer.imageNode()->get<img::LevelWindow>(
        img::kLevelWindowKey, img::LevelWindow::forImage(*image));
    // Shots and pictures are taken before any input, so the VTK views can start from the same
    // state and the saved pairs show the same slices.
    const ViewShots start = ShotsOf(views);
    const std::array<QPixmap, 3> startPictures = {views[0].frame->grab(), views[1].frame->grab(),
                                                  views[2].frame->grab()};
    std::printf("mpr views: %.0fx%.0f, %.0fx%.0f, %.0fx%.0f device pixels\n",
                start[0].camera.viewportWidth(), start[0].camera.viewportHeight(),
                start[1].camera.viewportWidth(), start[1].camera.viewportHeight(),
                start[2].camera.viewportWidth(), start[2].camera.viewportHeight());

    QElapsedTimer clock;
    clock.start();
    RepaintWatch watch(window, clock);
    // A filter on the application sees the events of all widgets in the GUI thread. It is removed
    // before the VTK runs, so it costs them nothing.
    world.application().installEventFilter(&watch);
    const OurRepaints crosshair = MeasureCrosshairMoves(window, watch, clock, views);

    window.setToolMode(ToolMode::Rotate);
    LetWindowSettle();
    const GuideOverlayModel& model = views[0].overlay->model();
    // Worked out after the mode switch, from the model as the crosshair run left it.
    const QPointF handle =
        model.centre +
        GuideHandleDistances(model.centre, model.guideAxisA, views[0].overlay->size()).inner *
            model.guideAxisA;
    const int overlayReslices = CountOverlayOnlyReslices(window, watch, clock, views, handle);
    const OurRepaints rotation = MeasureRotationSteps(window, watch, clock, views, handle);
    world.application().removeEventFilter(&watch);

    std::optional<VtkSliceViews> vtk(std::in_place, *image, levelWindow, start);
    // Saved before the replay below moves the VTK views away from the starting state.
    SavePictures(startPictures, *vtk);
    // The last index list names the same views our side waited for: three for the crosshair, two
    // for the rotation.
    const double crosshairReference =
        TimeVtkRepaints(*vtk, crosshair.shots, {1, 2}, {0, 1, 2}, kWarmUps);
    const double rotationReference =
        TimeVtkRepaints(*vtk, rotation.shots, {1, 2}, {1, 2}, kWarmUps);
    vtk.reset();

    PrintFigure("mpr_crosshair_move", crosshair, crosshairReference);
    PrintFigure("mpr_rotation_step", rotation, rotationReference);
    std::printf("RESULT mpr_overlay_only_reslices ours=%d goal=0\n", overlayReslices);
    std::fflush(stdout);
}

}  // namespace velk::bench
