/*
 * Drives the window's own slab controls between a thin and a thick setting and times each change
 * to the thick one with a RepaintWatch on the application. It then takes the reslice requests the
 * views hold at the thick setting and runs them straight through the Reslicer, once with rests and
 * once without. The ratio printed sets the window's time on the screen against the rested figure.
 * The slab controls are shared state, so the steps must keep their order.
 */
#include "SlabChangeBench.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QSpinBox>
#include <QToolButton>

#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "BenchMedian.h"
#include "MprViews.h"
#include "RepaintWatch.h"
#include "imaging/reslice/Reslicer.h"
#include "imaging/views/SliceView.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "workstation/window/MainWindow.h"

namespace velk::bench {

namespace {

constexpr int kWarmUps = 5;
constexpr int kRepetitions = 31;
// The spin box counts slices: 2 n + 1 for n half-slices.
constexpr int kThinSlices = 5;
// 41 slices are 2 x 20 + 1, so 20 half-slices; the 5 above are 2.
constexpr int kThickSlices = 41;

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The three views' reslices as the views make them, each into its own recycled picture. Each
// window change comes after a rest, which leaves the reslice threads asleep and the slab's
// voxels out of the cache; rested, each call here meets the same. Back to back, the calls find
// both warm, which no change in the window does.
double TimeReferenceSlabs(const std::array<img::ResliceRequest, 3>& requests, bool rested) {
    // Each call takes its view's last picture by move and gives one back into the same slot. The
    // pictures start out null, so the first round has nothing to recycle; the warm-ups keep that
    // round out of the figures.
    std::array<QImage, 3> pictures;
    std::vector<double> times;
    for (int r = 0; r < kWarmUps + kRepetitions; ++r) {
        if (rested) LetWindowSettle();
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t v = 0; v < requests.size(); ++v)
            pictures[v] = img::Reslicer::reslice(requests[v], std::move(pictures[v]));
        if (r >= kWarmUps) times.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    return MedianOf(times);
}

}  // namespace

void RunSlabChangeBench(BenchWorld& world, MainWindow& window) {
    const MprViews views = PrepareMprViews(window);
    auto* rail = window.findChild<ToolRail*>();
    if (rail == nullptr) throw std::runtime_error("the window has no tool rail");
    const ToolRailControls& controls = rail->controls();
    window.setActivePlane(MprPlane::Axial);
    controls.slabMethod->setCurrentIndex(controls.slabMethod->findText(QStringLiteral("MIP")));
    // click toggles the button, so it is pressed only when the slab is off. The click back at the
    // end relies on the slab being on from here.
    if (!controls.thickSlab->isChecked()) controls.thickSlab->click();
    controls.slabThickness->setValue(kThinSlices);
    LetWindowSettle();

    QElapsedTimer clock;
    clock.start();
    RepaintWatch watch(window, clock);
    world.application().installEventFilter(&watch);
    std::vector<QWidget*> expected;
    // Six widgets in all, picture and overlay of each view: a change counts as shown only when the
    // last of them is out.
    for (const MprView& view : views) expected.insert(expected.end(), {view.picture, view.overlay});
    std::vector<double> shown, painted;
    for (int r = 0; r < kWarmUps + kRepetitions; ++r) {
        // Back to thin outside the clock. A spin box signals only a changed value, so without this
        // the second round would set 41 over 41, nothing would repaint and TimeRepaint would
        // throw.
        controls.slabThickness->setValue(kThinSlices);
        LetWindowSettle();
        const RepaintTime time = TimeRepaint(
            watch, clock, expected, [&] { controls.slabThickness->setValue(kThickSlices); });
        if (r < kWarmUps) continue;
        shown.push_back(time.shownMs);
        painted.push_back(time.paintedMs);
    }
    // Taken off before the reference runs, so that the filter no longer sees the application's
    // events while they are timed.
    world.application().removeEventFilter(&watch);
    LetWindowSettle();

    // Copied while the last round's 41 slices are still set. After the reset to thin below, the
    // requests would describe another slab than the one timed.
    std::array<img::ResliceRequest, 3> requests;
    for (std::size_t v = 0; v < views.size(); ++v)
        requests[v] = views[v].picture->renderer().request();
    const double referenceMs = TimeReferenceSlabs(requests, true);
    const double backToBackMs = TimeReferenceSlabs(requests, false);

    controls.slabThickness->setValue(kThinSlices);
    controls.thickSlab->click();
    LetWindowSettle();

    const double shownMs = MedianOf(shown);
    std::printf(
        "mpr_slab_change: axial %d -> %d half-slices (MIP), coronal and sagittal %d; ours %.1f ms "
        "to the end of the paints, %.1f ms on the screen; the three reslices %.2f ms after the "
        "same rest, %.2f ms back to back\n",
        (kThinSlices - 1) / 2, (kThickSlices - 1) / 2, requests[1].slabHalfSamples,
        MedianOf(painted), shownMs, referenceMs, backToBackMs);
    // The ratio uses the time on the screen, not the end of the paints: 26 ms shown against 20 ms
    // of reslicing is 1.300, just at the goal.
    std::printf("RESULT mpr_slab_change ours=%.1fms reference=%.1fms ratio=%.3f goal=<=1.3\n",
                shownMs, referenceMs, shownMs / referenceMs);
    std::fflush(stdout);
}

}  // namespace velk::bench
