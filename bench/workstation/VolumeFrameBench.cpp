/*
 * Times the 3D panel's frames on a phantom volume, at rest and during a mouse drag, beside VTK's
 * CPU ray cast of the same volume. The phantom goes through a volume cache on disk into one data
 * node, which both the panel and the Reference draw. The view is measured first; the Reference
 * then copies its camera and background, so it starts from where the view's last turn ended. Each
 * figure is the median of a fixed number of frames, and the stall meter runs during the drag
 * alone.
 */
#include "VolumeFrameBench.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "EventLoopWait.h"
#include "imaging/core/DataNode.h"
#include "imaging/volume3d/VolumeFrameRenderer.h"
#include "imaging/volume3d/VolumeFrameRequest.h"
#include "imaging/volume3d/VolumeRenderScene.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "storage/ReaderOptions.h"
#include "storage/VolumeCacheReader.h"
#include "testsupport/GuiStallMeter.h"
#include "tools/phantom/CbctVolumeCache.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/study/MitkImageAdapter.h"

#include <vtkCamera.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkRenderer.h>

namespace velk::bench {

namespace {

constexpr const char* kStudyUID = "2.25.700700400";
constexpr int kViewSize = 700;
constexpr int kFrames = 7;
// What the trackball interactor asks of the window while the camera turns, and at rest.
constexpr double kTurningRate = 15.0;
constexpr double kRestRate = 0.0001;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. With the seven frames used here it picks index
// 3, the true middle; an even count would give the upper of the two middle values. The list must
// not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Writes the phantom as a volume cache and loads it back through the cache reader, then converts
// the result to an image.
img::ImagePtr LoadPhantom(BenchWorld& world) {
    velk::phantom::CbctSpec spec;
    spec.dimensions = {512, 512, 400};
    spec.spacing = {0.15, 0.15, 0.15};
    const std::filesystem::path studyDir = world.volumeCacheDir(kStudyUID);
    velk::phantom::WriteCbctVolumeCache(studyDir, spec, kStudyUID);
    // The manifest is found from the executable's real path, so the bench can be started from any
    // working directory, but the resources folder must lie beside the binary.
    const velk::VolumeCacheReader reader(
        std::filesystem::canonical("/proc/self/exe").parent_path() /
            "resources/contracts/volume-cache-manifest.v1.0.json",
        velk::ReaderOptions{2147483648ull, velk::Sha256Policy::VerifyWhenPresent});
    // The result holds either the volume, at index 0, or a LoadError whose message goes into the
    // exception. The volume is moved out below, so result is not to be read after that.
    velk::CacheLoadResult result = reader.Load(studyDir, kStudyUID);
    if (result.index() != 0)
        throw std::runtime_error("phantom load failed: " +
                                 std::get<velk::LoadError>(result).message);
    return velk::ToMitkImage(std::get<velk::VELKVolumeData>(std::move(result)));
}

// sendEvent delivers the event at once on this thread, so the view's handler has run by the time
// it returns. The changed button is given as the left one for every type; buttons tells which are
// still held.
void SendMouse(QWidget& widget, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// Each step of a left drag across the view, to the frame that shows it.
double OursTurningMs(img::VolumeView3D& view) {
    const QPointF centre(kViewSize / 2.0, kViewSize / 2.0);
    SendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    std::vector<double> times;
    for (int step = 1; step <= kFrames; ++step) {
        const Clock::time_point start = Clock::now();
        // Offsets count from the centre, not from the last point, so each move goes 12 pixels
        // right and 4 down. The seventh ends at (434, 378), well inside the 700 pixel view.
        SendMouse(view, QEvent::MouseMove, centre + QPointF(12.0 * step, 4.0 * step),
                  Qt::LeftButton);
        // Waiting inside the loop ties each time to one move. Without it several moves could share
        // a frame.
        if (!view.waitUntilDrawn()) throw std::runtime_error("no 3D frame while turning");
        times.push_back(MsSince(start));
    }
    // Released where the last move ended, so the release itself adds no further turn.
    SendMouse(view, QEvent::MouseButtonRelease, centre + QPointF(12.0 * kFrames, 4.0 * kFrames),
              Qt::NoButton);
    // Lets the frame that follows the drag finish before the caller goes on; it is not part of the
    // times.
    view.waitUntilDrawn();
    return Median(times);
}

// The camera turned by steps, each drawn at rest.
double OursRestMs(img::VolumeView3D& view) {
    std::vector<double> times;
    for (int step = 0; step < kFrames; ++step) {
        // The camera is turned and its clipping range fitted before the clock starts. Seven steps
        // of 15 degrees turn it by 105, so no two frames show the same view.
        view.renderer()->GetActiveCamera()->Azimuth(15.0);
        view.renderer()->ResetCameraClippingRange();
        const Clock::time_point start = Clock::now();
        view.update();
        if (!view.waitUntilDrawn()) throw std::runtime_error("no 3D frame at rest");
        times.push_back(MsSince(start));
    }
    return Median(times);
}

// VTK's CPU ray cast at its defaults samples every millimetre, several voxels of this volume
// a step; here it samples as finely as the view does: half the mean voxel spacing.
vtkSmartPointer<vtkFixedPointVolumeRayCastMapper> ReferenceMapper(const img::Image& image) {
    auto mapper = vtkSmartPointer<vtkFixedPointVolumeRayCastMapper>::New();
    const img::Vec3& spacing = image.geometry().spacing();
    mapper->LockSampleDistanceToInputSpacingOn();
    // A sixth of the sum is half the mean of three: with 0.15 mm on each axis, 0.45 / 6 = 0.075
    // mm.
    mapper->SetSampleDistance((spacing.x + spacing.y + spacing.z) / 6.0);
    return mapper;
}

// VTK's CPU ray cast of the same scene and camera as the view, off screen on this thread.
class Reference {
public:
    // Keeps the view's renderer as a borrowed pointer, which must outlive this object. It is read
    // again in each frameMs call, so the camera used is the one the view has at that time.
    Reference(const img::DataNodePtr& node, vtkRenderer* viewRenderer)
        : viewRenderer_(viewRenderer), renderer_(surface_, ReferenceMapper(*node->image())) {
        // The format has to be set before create, which makes the surface with it, and the surface
        // has to exist before the renderer is initialized on it.
        surface_.setFormat(img::VolumeFrameRenderer::surfaceFormat());
        surface_.create();
        scene_.setDataNode(node);
        if (!renderer_.initialize()) throw std::runtime_error("no GL for the reference");
    }

    // Draws the scene at the view's size for the given update rate and returns the median time of
    // a frame. One request serves all the frames; only its camera changes between them.
    double frameMs(double desiredUpdateRate) {
        img::VolumeFrameRequest request =
            img::snapshotOf(scene_, {kViewSize, kViewSize}, desiredUpdateRate);
        // Copies the camera's values, so the turns below leave the view's own camera alone and a
        // second call starts again from the same position.
        request.camera->DeepCopy(viewRenderer_->GetActiveCamera());
        request.background = {viewRenderer_->GetBackground()[0], viewRenderer_->GetBackground()[1],
                              viewRenderer_->GetBackground()[2]};
        request.background2 = {viewRenderer_->GetBackground2()[0],
                               viewRenderer_->GetBackground2()[1],
                               viewRenderer_->GetBackground2()[2]};
        renderer_.render(request);  // the volume's upload and gradients are not a frame's
        std::vector<double> times;
        for (int step = 0; step < kFrames; ++step) {
            // Turned before the clock starts, by the same 15 degrees a step as the view's frames
            // at rest.
            request.camera->Azimuth(15.0);
            const Clock::time_point start = Clock::now();
            if (renderer_.render(request).isNull()) throw std::runtime_error("no reference frame");
            times.push_back(MsSince(start));
        }
        return Median(times);
    }

private:
    vtkRenderer* viewRenderer_;
    // Declared before renderer_, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the surface outlives the renderer.
    QOffscreenSurface surface_;
    img::VolumeRenderScene scene_;
    img::VolumeFrameRenderer renderer_;
};

}  // namespace

void RunVolumeFrameBench(BenchWorld& world) {
    std::cout << "the 3D panel's frames on the 512 x 512 x 400 phantom\n" << std::flush;
    const img::ImagePtr image = LoadPhantom(world);
    auto node = std::make_shared<img::DataNode>("image");
    node->setImage(image);

    VolumePanel panel(true);
    panel.showImage(node, {"Bench^Phantom", kStudyUID, "CBCT", "", "CT"});
    img::VolumeView3D& view = *panel.view();
    // The same square the reference asks for in its requests, so that both sides draw equally
    // large frames.
    view.setFixedSize(kViewSize, kViewSize);
    panel.show();
    ResetVolumeCamera(view.renderer());
    WaitMs(200);
    // A view that cannot render stops the bench here, before any figure is taken.
    if (!view.waitUntilDrawn() || !view.isRenderingAvailable())
        throw std::runtime_error("the 3D view draws nothing");

    const double oursRest = OursRestMs(view);
    velk::test::GuiStallMeter stall;
    stall.start();
    const double oursTurning = OursTurningMs(view);
    stall.stop();
    // Built only after the view's runs, so its setup falls in none of their times. As the later
    // local it is also destroyed before the panel that owns the renderer it points to.
    Reference reference(node, view.renderer());
    const double referenceTurning = reference.frameMs(kTurningRate);
    const double referenceRest = reference.frameMs(kRestRate);

    // The goal here is the view's own time, at most 100 ms a frame; the ratio is only information.
    // The frames at rest are held to the ratio instead.
    std::printf(
        "RESULT volume3d_frame_turning ours=%.1fms reference=%.1fms ratio=%.3f goal=<=100ms\n",
        oursTurning, referenceTurning, oursTurning / referenceTurning);
    std::printf("RESULT volume3d_turning_gui_stall ours=%.1fms goal=<=50ms\n",
                stall.longestGapMs());
    std::printf("RESULT volume3d_frame_rest ours=%.1fms reference=%.1fms ratio=%.3f goal=<=1.1\n",
                oursRest, referenceRest, oursRest / referenceRest);
    std::fflush(stdout);
}

}  // namespace velk::bench
