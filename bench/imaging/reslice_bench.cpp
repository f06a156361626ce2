// Our reslice against vtkImageReslice on the same 512x512x400 int16 volume and 512x512
// view: an axis-aligned nearest slice, an oblique trilinear slice and an oblique maximum
// slab. VTK runs in its fastest setup here: SMP (TBB) on, all threads, a fixed output
// extent, one reused filter, timed in steady state. Then a level-window change on three
// 1024x1024 views with 20 mm maximum slabs, against re-running the three slabs, which is
// what such a change cost before the views kept their values.
#include "ImagingBench.h"

#include "imaging/core/DataNode.h"
#include "imaging/core/Image.h"
#include "imaging/reslice/Reslicer.h"
#include "imaging/views/SliceRenderer.h"

#include <vtkImageData.h>
#include <vtkImageReslice.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkShortArray.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace velk::img;

constexpr int kNx = 512, kNy = 512, kNz = 400;
constexpr double kSpacing = 0.3;
constexpr int kView = 512;
constexpr int kWarmUps = 5;
constexpr int kRuns = 40;

// Bone-like shells and a gradient, so neither side meets a constant volume.
std::shared_ptr<const std::vector<std::byte>> phantomVoxels() {
    // Two bytes a voxel: 512 * 512 * 400 * 2 = 209,715,200 bytes.
    auto bytes = std::make_shared<std::vector<std::byte>>(std::size_t{kNx} * kNy * kNz * 2);
    auto* voxels = reinterpret_cast<std::int16_t*>(bytes->data());
    for (int k = 0; k < kNz; ++k) {
        for (int j = 0; j < kNy; ++j) {
            for (int i = 0; i < kNx; ++i) {
                const double r = std::hypot(i - kNx / 2.0, j - kNy / 2.0, (k - kNz / 2.0) * 1.2);
                // The first 6 of every 40 whole units of radius belong to a shell: r = 83.7 gives
                // 83 % 40 = 3, so 1200 is added, while r = 90 gives 10 and adds nothing.
                const int shell = static_cast<int>(r) % 40 < 6 ? 1200 : 0;
                // i runs fastest, then j, then k, the order vtkImageData expects too. The gradient
                // spans -200 to 499, so with a shell the largest value is 1699, well inside int16.
                voxels[(static_cast<std::size_t>(k) * kNy + j) * kNx + i] =
                    static_cast<std::int16_t>(shell + (i + 2 * j + 3 * k) % 700 - 200);
            }
        }
    }
    return bytes;
}

// Takes a copy because it sorts. With an even count it picks the upper of the two middle values:
// index 20 of 40.
double medianMs(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs the callable 5 times untimed, then 40 times timed, and returns the median. The callable has
// to cause the full work on each call, or later runs would measure a cached result.
double timeMs(const std::function<void()>& once) {
    for (int w = 0; w < kWarmUps; ++w) {
        once();
    }
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const auto start = std::chrono::steady_clock::now();
        once();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // Let the other side's idle workers stop spinning before the next measurement.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return medianMs(times);
}

struct Case {
    std::string name;
    double rotateX = 0.0;  // degrees
    double rotateY = 0.0;
    Interpolation interpolation = Interpolation::Nearest;
    // 0 turns the slab off; 20 gives 41 samples, from -20 to 20.
    int ourHalfSamples = 0;  // 2n+1 samples
    int vtkSlices = 0;
    // Printed beside the ratio for the reader; nothing compares the two.
    double goal = 0.5;
};

// Turns about x first, then about y, angles in degrees. For 30 and 20, the vector (1, 0, 0) is
// unchanged by the first turn and becomes about (0.940, 0, -0.342) by the second.
Vec3 rotated(const Vec3& p, double ax, double ay) {
    const double a = ax * std::numbers::pi / 180.0, b = ay * std::numbers::pi / 180.0;
    const Vec3 x{p.x, std::cos(a) * p.y - std::sin(a) * p.z, std::sin(a) * p.y + std::cos(a) * p.z};
    return {std::cos(b) * x.x + std::sin(b) * x.z, x.y, -std::sin(b) * x.x + std::cos(b) * x.z};
}

// Sets up the same view for both sides, times each, and prints one RESULT line. The plane's axes,
// centre and pixel size are derived once and used for both, so a change to the view has to reach
// the two setups alike.
void runCase(const Case& c, const Image& image, vtkImageData* vtkImage) {
    const Vec3 centre = image.geometry().centre();
    const Vec3 u = rotated({1, 0, 0}, c.rotateX, c.rotateY);
    // v points down the picture, along negative y, which makes the unrotated normal (0, 0, -1).
    const Vec3 v = rotated({0, -1, 0}, c.rotateX, c.rotateY);
    const Vec3 n = cross(u, v);
    // 512 * 0.3 = 153.6 mm, so one view pixel is as wide as one voxel. The plane starts at a
    // corner, half this extent back from the centre along u and v.
    const double extent = kView * kSpacing;
    const PlaneGeometry plane(centre - u * (extent / 2) - v * (extent / 2), u, v, extent, extent);

    ResliceRequest request;
    request.image = &image;
    request.plane = plane;
    request.camera.setViewportSize(kView, kView);
    request.camera.fit(plane);
    request.size = QSize(kView, kView);
    request.slabMethod = c.ourHalfSamples > 0 ? SlabMethod::Maximum : SlabMethod::Off;
    request.slabHalfSamples = c.ourHalfSamples;
    request.levelWindow = LevelWindow(400, 1800);
    request.interpolation = c.interpolation;
    QImage picture;
    const double ours = timeMs([&] { picture = Reslicer::reslice(request, std::move(picture)); });

    vtkNew<vtkImageReslice> reslice;
    reslice->SetInputData(vtkImage);
    reslice->SetEnableSMP(true);
    reslice->SetNumberOfThreads(static_cast<int>(std::thread::hardware_concurrency()));
    vtkNew<vtkMatrix4x4> axes;
    // The first three columns hold the view's axes and the fourth its origin, so output position
    // (0, 0, 0) is the centre of the volume.
    for (int r = 0; r < 3; ++r) {
        axes->SetElement(r, 0, u[r]);
        axes->SetElement(r, 1, v[r]);
        axes->SetElement(r, 2, n[r]);
        axes->SetElement(r, 3, centre[r]);
    }
    reslice->SetResliceAxes(axes);
    const double pixel = extent / kView;
    // The third spacing is the distance between slab slices, taken from the volume's own spacing
    // along the normal.
    reslice->SetOutputSpacing(pixel, pixel, image.geometry().spacingAlong(n));
    // VTK positions are pixel centres, hence the half pixel: the first lies at -76.8 + 0.15 =
    // -76.65 mm and the last, 511 * 0.3 further, at 76.65 mm.
    reslice->SetOutputOrigin(-extent / 2 + pixel / 2, -extent / 2 + pixel / 2, 0.0);
    reslice->SetOutputExtent(0, kView - 1, 0, kView - 1, 0, 0);
    if (c.interpolation == Interpolation::Linear) {
        reslice->SetInterpolationModeToLinear();
    } else {
        reslice->SetInterpolationModeToNearestNeighbor();
    }
    if (c.vtkSlices > 0) {
        reslice->SetSlabNumberOfSlices(c.vtkSlices);
        reslice->SetSlabModeToMax();
    }
    const double reference = timeMs([&] {
        // An unchanged filter does nothing on Update, so without this the timed runs would measure
        // an idle pipeline.
        reslice->Modified();
        reslice->Update();
    });

    // A ratio below 1 means our side was faster.
    std::printf("RESULT %s ours=%.3fms reference=%.3fms ratio=%.3f goal=<=%g\n", c.name.c_str(),
                ours, reference, ours / reference, c.goal);
    std::fflush(stdout);
}

constexpr int kLevelWindowView = 1024;
constexpr double kSlabMm = 20.0;

// The three standard views of a window, each with a maximum slab of kSlabMm.
void runLevelWindowCase(const ImagePtr& image) {
    auto node = std::make_shared<DataNode>("image");
    node->setImage(image);
    std::array<SliceRenderer, 3> views;
    const ViewDirection directions[] = {ViewDirection::Axial, ViewDirection::Coronal,
                                        ViewDirection::Sagittal};
    int halfSamples = 0;
    for (int v = 0; v < 3; ++v) {
        SliceRenderer& view = views[v];
        view.navigator().setInputGeometry(image->geometry());
        view.navigator().setViewDirection(directions[v]);
        view.navigator().update();
        view.camera().setViewportSize(kLevelWindowView, kLevelWindowView);
        // The camera is fitted to the plane that follows from the navigator settings above, after
        // it has learned its viewport size.
        view.camera().fit(view.currentPlane());
        view.setImageNode(node);
        const Vec3 n = view.currentPlane().normal();
        // Half the slab divided by the sample distance: 10 / 0.3 = 33.3, rounded to 33, which
        // makes 67 samples. The spacing is equal in all directions, so the value left from the
        // last view holds for all three and can be printed below.
        halfSamples =
            static_cast<int>(std::lround(kSlabMm / 2.0 / image->geometry().spacingAlong(n)));
        view.currentWorldPlaneGeometryNode()->setProperty(SliceRenderer::kThickSlices,
                                                          static_cast<int>(SlabMethod::Maximum));
        view.currentWorldPlaneGeometryNode()->setProperty(SliceRenderer::kThickSlicesNum,
                                                          halfSamples);
        // Draws each view once before timing, so the first picture is not part of the measurement.
        view.updatePicture();
    }
    // Every call moves the level, as each step of a drag does.
    int step = 0;
    auto nextLevelWindow = [&] {
        // The level cycles through 400 to 449, so two calls in a row set different values and the
        // property really changes each time.
        node->setProperty("levelwindow", LevelWindow(400 + (++step % 50), 1800));
    };
    const double ours = timeMs([&] {
        nextLevelWindow();
        for (SliceRenderer& view : views) {
            view.updatePicture();
        }
    });
    const double reference = timeMs([&] {
        nextLevelWindow();
        for (SliceRenderer& view : views) {
            view.sendUpdateSlice();
        }
    });
    std::printf("reslice_level_window_slabs: 3 views of %dx%d, %d samples a slab (%.0f mm)\n",
                kLevelWindowView, kLevelWindowView, 2 * halfSamples + 1, kSlabMm);
    std::printf(
        "RESULT reslice_level_window_slabs ours=%.3fms reference=%.3fms ratio=%.3f "
        "goal=<=0.2\n",
        ours, reference, ours / reference);
    std::fflush(stdout);
}

}  // namespace

int RunResliceBenchmark() {
    const ImageGeometry geometry({0, 0, 0}, Mat3::identity(), {kSpacing, kSpacing, kSpacing},
                                 {kNx, kNy, kNz});
    const auto voxels = phantomVoxels();
    const auto shared = std::make_shared<const Image>(PixelType::Int16, geometry, voxels);
    const Image& image = *shared;

    // The array points into the voxels of "shared", which is declared earlier and so is destroyed
    // after the VTK objects.
    vtkNew<vtkShortArray> scalars;
    // VTK only reads the shared buffer (save = 1: it never frees it).
    scalars->SetArray(const_cast<std::int16_t*>(image.voxels<std::int16_t>()),
                      static_cast<vtkIdType>(image.voxelCount()), 1);
    vtkNew<vtkImageData> vtkImage;
    // Dimensions, spacing and origin repeat those of our geometry; the two must stay equal for
    // both sides to cut the same volume.
    vtkImage->SetDimensions(kNx, kNy, kNz);
    vtkImage->SetSpacing(kSpacing, kSpacing, kSpacing);
    vtkImage->SetOrigin(0, 0, 0);
    vtkImage->GetPointData()->SetScalars(scalars);

    std::printf("reslice: %dx%dx%d int16 to %dx%d, %u threads\n", kNx, kNy, kNz, kView, kView,
                std::thread::hardware_concurrency());
    // The counts in this text are written out by hand and belong to the 20 and 40 of the last case
    // below; change them together.
    std::printf("reslice_slab_max: ours 41 samples (k = -20..20), reference 40 slices\n");
    const std::vector<Case> cases{
        {"reslice_axis", 0, 0, Interpolation::Nearest, 0, 0, 0.5},
        {"reslice_oblique", 30, 20, Interpolation::Linear, 0, 0, 0.5},
        {"reslice_slab_max", 30, 20, Interpolation::Linear, 20, 40, 0.25},
    };
    for (const Case& c : cases) {
        runCase(c, image, vtkImage);
    }
    runLevelWindowCase(shared);
    // A missed goal does not fail the part, as the ratios are printed and not checked.
    return 0;
}
