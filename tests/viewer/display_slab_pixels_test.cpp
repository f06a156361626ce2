#include "viewer/display/ThickSlabControl.h"

#include "display_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace velk {
namespace {

constexpr int kSize = 24;
constexpr int kPlate = 12;           // the bright plate is voxel layer k = 12
constexpr img::Vec3 kBead{5, 9, 5};  // a bright voxel off every centre slice
constexpr double kBackground = 100, kPlateValue = 1000, kBeadValue = 1500;

img::ImageGeometry Volume(double tiltDegrees) {
    const double t = tiltDegrees * std::numbers::pi / 180.0;
    const img::Mat3 direction{
        {1, 0, 0}, {0, std::cos(t), std::sin(t)}, {0, -std::sin(t), std::cos(t)}};
    return img::ImageGeometry({-4, 7, -3}, direction, {0.4, 0.3, 0.5}, {kSize, kSize, kSize});
}

double Value(int i, int j, int k) {
    if (i == kBead.x && j == kBead.y && k == kBead.z) {
        return kBeadValue;
    }
    return k == kPlate ? kPlateValue : kBackground;
}

// The three MPR views of a volume with a one-voxel bright plate, windowed 0 .. 2000.
struct SlabScene {
    explicit SlabScene(double tiltDegrees = 0.0) : geometry(Volume(tiltDegrees)) {
        node = test::MakeImageNode(test::MakeDisplayImage(geometry, Value));
        node->setProperty("levelwindow", img::LevelWindow(1000, 2000));
        constexpr std::array<img::ViewDirection, 3> directions{
            img::ViewDirection::Axial, img::ViewDirection::Coronal, img::ViewDirection::Sagittal};
        for (const MprPlane plane : kMprPlanes) {
            img::SliceRenderer& r = renderer(plane);
            r.setImageNode(node);
            r.navigator().setInputGeometry(geometry);
            r.navigator().setViewDirection(directions[MprPlaneIndex(plane)]);
            r.navigator().update();
            r.camera().setViewportSize(48, 48);
            r.camera().fit(r.currentPlane());
            state.setView(plane, &r);
        }
        state.setImageGeometry(geometry);
        state.applyCrosshairPosition(geometry.indexToWorld({12, 12, 12}));
        state.setSlabEnabled(true);
    }

    img::SliceRenderer& renderer(MprPlane plane) { return renderers[MprPlaneIndex(plane)]; }
    // The grey at the centre of the axial picture, after the slab is applied.
    int axialCentreGrey() {
        ApplyThickSlabToViews(state, ViewMode::Mpr);
        return qRed(renderer(MprPlane::Axial).picture().pixel(24, 24));
    }
    // How far the plate lies from the axial view's plane, in mm.
    double plateDistanceMm() {
        const img::Vec3 plate = geometry.indexToWorld({12, 12, kPlate});
        return std::abs(renderer(MprPlane::Axial).currentPlane().signedDistance(plate));
    }

    img::ImageGeometry geometry;
    img::DataNodePtr node;
    std::array<img::SliceRenderer, 3> renderers;
    MprState state;
};

int GreyOf(double value) {
    return static_cast<int>(std::lround(value / 2000.0 * 255.0));
}

void SavePicture(const QImage& picture, const QString& name) {
    const auto folder = std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/render";
    std::filesystem::create_directories(folder);
    picture.scaled(picture.size() * 4).save(QString::fromStdString((folder / "").string()) + name);
}

// What the overlays draw of a slab, its band of (n + 0.5) slice spacings on each side, is
// exactly what the projection takes in: the plate shows while it lies inside the band, and the
// slices it shows on number the 2n + 1 the label gives.
TEST(SlabPixels, ThePlateShowsExactlyWhileInsideTheDrawnBand) {
    struct Case {
        const char* name;
        double tilt;            // a volume tilted in the world: the slab follows its planes
        double inPlaneDegrees;  // the axial view turned about its normal: the oblique reslice
    };
    for (const Case& c : {Case{"straight", 0, 0}, Case{"tilted volume", 8, 0},
                          Case{"oblique view", 0, 30}, Case{"tilted oblique", 8, 30}}) {
        for (const int n : {0, 1, 2, 3, 6}) {
            SlabScene scene(c.tilt);
            img::SliceRenderer& axial = scene.renderer(MprPlane::Axial);
            if (c.inPlaneDegrees != 0.0) {
                const double a = c.inPlaneDegrees * std::numbers::pi / 180.0;
                const img::PlaneGeometry plane = axial.currentPlane();
                const img::Vec3 u = plane.u() * std::cos(a) + plane.v() * std::sin(a);
                const img::Vec3 v = plane.v() * std::cos(a) - plane.u() * std::sin(a);
                axial.navigator().reorientSlices(scene.state.crosshair(), u, v);
                axial.camera().fit(axial.currentPlane());
            }
            scene.state.setSlabHalfSlices(MprPlane::Axial, n);
            const double spacing = scene.state.sliceSpacingMm(MprPlane::Axial);
            const double halfWidth = scene.state.slabHalfWidthMm(MprPlane::Axial);
            // The whole width shown is the odd slice count.
            EXPECT_NEAR(2 * halfWidth, n == 0 ? 0.0 : SlabSliceCount(n) * spacing, 1e-9);
            int slicesShowingThePlate = 0;
            img::Stepper& stepper = axial.navigator().stepper();
            for (int pos = 0; pos < stepper.steps(); ++pos) {
                stepper.setPos(pos);
                const double distance = scene.plateDistanceMm();
                const bool insideBand =
                    halfWidth > 0.0 ? distance < halfWidth : distance < 0.5 * spacing;
                const int grey = scene.axialCentreGrey();
                EXPECT_EQ(grey == GreyOf(kPlateValue), insideBand)
                    << c.name << ", n " << n << ", slice " << pos << ", grey " << grey;
                slicesShowingThePlate += grey == GreyOf(kPlateValue) ? 1 : 0;
            }
            EXPECT_EQ(slicesShowingThePlate, SlabSliceCount(n)) << c.name << ", n " << n;
        }
    }
}

// Each method on five slices with the plate in the middle; each one is what its name says.
TEST(SlabPixels, EachMethodCombinesWhatItsNameSays) {
    struct Case {
        const char* name;
        std::uint32_t method;
        double value;
    };
    const Case cases[] = {
        {"MIP", 1, kPlateValue},
        {"Average", 5, (kPlateValue + 4 * kBackground) / 5},  // an average, not a minimum
        {"MinIP", 4, kBackground},
        {"Sum", 2, kPlateValue + 4 * kBackground},
    };
    for (const Case& c : cases) {
        SlabScene scene;
        scene.state.setSlabMethod(c.method);
        EXPECT_EQ(scene.axialCentreGrey(), GreyOf(c.value)) << c.name;
        SavePicture(scene.renderer(MprPlane::Coronal).picture(),
                    QStringLiteral("slab-coronal-%1.png").arg(c.name));
    }
}

// Zero half-slices with the slab on is the single slice: a plate one slice away stays dark.
TEST(SlabPixels, ZeroHalfSlicesShowOnlyTheCurrentSlice) {
    SlabScene scene;
    scene.state.setSlabHalfSlices(MprPlane::Axial, 0);
    img::Stepper& stepper = scene.renderer(MprPlane::Axial).navigator().stepper();
    const int plateSlice = stepper.pos();
    EXPECT_EQ(scene.axialCentreGrey(), GreyOf(kPlateValue));
    stepper.setPos(plateSlice + 1);
    EXPECT_EQ(scene.axialCentreGrey(), GreyOf(kBackground));
}

TEST(SlabPixels, ASlabChangeInOneViewChangesNoOtherView) {
    SlabScene scene;
    ApplyThickSlabToViews(scene.state, ViewMode::Mpr);
    std::array<QImage, 3> before;
    for (const MprPlane plane : kMprPlanes) {
        before[MprPlaneIndex(plane)] = scene.renderer(plane).picture().copy();
    }
    scene.state.setSlabHalfSlices(MprPlane::Coronal, 6);  // now reaches the bead
    ApplyThickSlabToViews(scene.state, ViewMode::Mpr);
    EXPECT_EQ(scene.renderer(MprPlane::Axial).picture(), before[0]);
    EXPECT_EQ(scene.renderer(MprPlane::Sagittal).picture(), before[2]);
    EXPECT_NE(scene.renderer(MprPlane::Coronal).picture(), before[1]);
    SavePicture(scene.renderer(MprPlane::Coronal).picture(), "slab-coronal-13-slices.png");
}

// A slab change costs the reslice of the view whose slab changed, nothing more; applying the
// same slab again reslices nothing.
TEST(SlabPixels, ApplyingTheSlabReslicesOnlyTheViewsWhoseSlabChanged) {
    SlabScene scene;
    ApplyThickSlabToViews(scene.state, ViewMode::Mpr);
    auto reslices = [&] {
        std::array<int, 3> counts{};
        for (const MprPlane plane : kMprPlanes) {
            counts[MprPlaneIndex(plane)] = scene.renderer(plane).resliceCount();
        }
        return counts;
    };
    const std::array<int, 3> before = reslices();
    scene.state.setSlabHalfSlices(MprPlane::Axial, 20);
    ApplyThickSlabToViews(scene.state, ViewMode::Mpr);
    EXPECT_EQ(reslices(), (std::array<int, 3>{before[0] + 1, before[1], before[2]}));
    ApplyThickSlabToViews(scene.state, ViewMode::Mpr);
    EXPECT_EQ(reslices(), (std::array<int, 3>{before[0] + 1, before[1], before[2]}));
    scene.state.setSlabEnabled(false);
    ApplyThickSlabToViews(scene.state, ViewMode::Mpr);
    EXPECT_EQ(reslices(), (std::array<int, 3>{before[0] + 2, before[1] + 1, before[2] + 1}));
}

}  // namespace
}  // namespace velk
