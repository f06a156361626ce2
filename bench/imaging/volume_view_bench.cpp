// The 3D view on the phantom CBCT (256x256x200 int16) in a 512x512 widget under a private
// Xvfb: the first frame (context, volume upload, shaders) and the steady frame while the
// camera turns. Each frame is drawn on the view's thread and read back, so both include the
// read-back. No reference tool draws the same panel, so the figures are for information.
#include "ImagingBench.h"

#include "imaging/core/Image.h"
#include "imaging/core/TransferFunctionPresets.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "tools/phantom/CbctPhantom.h"
#include "volume_render_xvfb.h"

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace velk::img;
using Clock = std::chrono::steady_clock;

constexpr int kSteadyFrames = 30;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Copies the phantom's int16 values into a shared byte buffer and hands that buffer to the Image,
// with the phantom's origin, axes and spacing as its geometry.
ImagePtr phantomImage() {
    const velk::phantom::CbctSpec spec;
    const velk::phantom::CbctGeometry g = velk::phantom::GeometryOf(spec);
    const std::vector<std::int16_t> values = velk::phantom::CbctVolume(spec);
    // Sized in bytes, two per voxel: 256 x 256 x 200 voxels need 26,214,400.
    auto bytes = std::make_shared<std::vector<std::byte>>(values.size() * sizeof(std::int16_t));
    std::memcpy(bytes->data(), values.data(), bytes->size());
    const auto vec = [](const std::array<double, 3>& v) { return Vec3{v[0], v[1], v[2]}; };
    const ImageGeometry geometry(vec(g.origin), Mat3(vec(g.row), vec(g.column), vec(g.normal)),
                                 Vec3{spec.spacing[0], spec.spacing[1], spec.spacing[2]},
                                 spec.dimensions);
    return std::make_shared<const Image>(PixelType::Int16, geometry, std::move(bytes));
}

}  // namespace

int RunVolumeViewBenchmark() {
    // Declared first and so destroyed last: the X server outlives the view and the application
    // that are connected to it.
    velk::test::XvfbServer server;
    if (!server.start()) {
        std::fprintf(stderr, "volume view benchmark: Xvfb did not start\n");
        return 1;
    }
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. The last argument overrides a value inherited from the environment.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps references to argc and argv, so both are locals that outlive it.
    int argc = 1;
    char name[] = "velk-bench-imaging";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    const ImagePtr image = phantomImage();
    auto node = std::make_shared<DataNode>("image");
    node->setImage(image);
    node->setProperty("volumerendering", true);
    node->setProperty("volumerendering.blendmode", 0);
    node->setProperty("TransferFunction",
                      std::make_shared<const TransferFunction>(transferFunctionPreset(
                          static_cast<int>(TransferFunctionMode::CtDefault), {})));

    VolumeView3D view;
    view.setFixedSize(512, 512);
    view.setDataNode(node);
    // ResetCamera works from the bounds of the visible props, hence its place after the node is
    // set.
    view.renderer()->ResetCamera();

    // The clock starts before show(), so creating the window counts towards the first frame.
    const Clock::time_point first = Clock::now();
    view.show();
    QApplication::processEvents();
    const bool drawn = view.waitUntilDrawn();
    const double firstMs = msSince(first);
    // Checked after the time is taken but before it is printed, so a machine without GL gives an
    // error and no figure.
    if (!drawn || !view.isRenderingAvailable()) {
        std::fprintf(stderr, "volume view benchmark: no GL rendering\n");
        return 1;
    }

    std::vector<double> times;
    for (int i = 0; i < kSteadyFrames; ++i) {
        // Thirty turns of 5 degrees cover 150 degrees, so each frame shows a new angle. The camera
        // moves before the clock starts.
        view.renderer()->GetActiveCamera()->Azimuth(5.0);
        // The near and far planes depend on the camera position; left as they were, they could cut
        // into the turned volume.
        view.renderer()->ResetCameraClippingRange();
        const Clock::time_point start = Clock::now();
        view.waitUntilDrawn();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("RESULT volume_view_first_frame ours=%.1fms\n", firstMs);
    // With 30 sorted times this is index 15, the upper of the two middle values.
    std::printf("RESULT volume_view_steady_frame ours=%.1fms\n", times[times.size() / 2]);
    return 0;
}
