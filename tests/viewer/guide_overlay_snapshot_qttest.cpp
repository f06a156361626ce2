/*
 * Renders three views of a synthetic dental head with their guide overlays, saves the window as
 * PNG files before and after a 30 degree turn, and probes single pixels of the grabs. The checks
 * don't compare with stored pictures: they take points from the overlay's model and geometry, and
 * compare a grab with one made while the overlays are hidden, or with a known colour. The order
 * matters, as the overlays must be shown again before the turned picture is taken.
 */
#include "overlay_views_fixture.h"
#include "tools/phantom/CbctAnatomy.h"
#include "viewer/overlay/GuideGeometry.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

namespace velk {
namespace {

// The synthetic dental head at 0.7 mm: 100 x 100 x 80 voxels around the arches.
img::ImagePtr DentalHead() {
    const double s = 0.7;
    // The origin puts the middle of the grid at x = 0, y = 2 and z = 0. Along x, voxel 0 lies at
    // -49.5 * 0.7 = -34.65 mm and voxel 99 at -34.65 + 99 * 0.7 = 34.65 mm.
    const img::ImageGeometry geometry({-49.5 * s, 2 - 49.5 * s, -39.5 * s}, img::Mat3::identity(),
                                      {s, s, s}, {100, 100, 80});
    return img::test::MakeImage(img::PixelType::Int16, geometry, [&](int i, int j, int k) {
        const img::Vec3 p = geometry.indexToWorld({double(i), double(j), double(k)});
        return phantom::Hounsfield(phantom::TissueAt({p.x, p.y, p.z}));
    });
}

// A PNG in the window artifacts, named for the screen's ratio when it is not 1.
QString ArtifactPath(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts" / "window";
    // Creates missing parent folders too, and leaves an existing folder as it is, so repeated runs
    // write to the same place.
    std::filesystem::create_directories(folder);
    const double r = test::ExpectedRatio();
    // A ratio of 2 gives the suffix "@2x", which keeps its picture from overwriting the one taken
    // at ratio 1.
    const std::string suffix = r == 1.0 ? "" : "@" + std::to_string(int(r)) + "x";
    return QString::fromStdString((folder / (name + suffix + ".png")).string());
}

// The three views of the dental head in the rotate tool with the slab on and every annotation.
struct DentalViews : test::OverlayViews {
    DentalViews() : OverlayViews(360, 300, DentalHead(), img::LevelWindow(600, 3000)) {
        inputs.study = {"Phantom^Cbct", "1.2.826.0.1.3680043.9.7133.1", "CT", "20240105",
                        "Dental CBCT 0.7 mm"};
        inputs.slabMethod = "MIP";
        state.setSlabEnabled(true);
        state.setSlabHalfSlices(MprPlane::Axial, 4);
        state.setSlabHalfSlices(MprPlane::Coronal, 3);
        state.setSlabHalfSlices(MprPlane::Sagittal, 2);
        setToolMode(ToolMode::Rotate);
        state.applyCrosshairPosition(
            {phantom::CbctLandmarks()[5].point[0], phantom::CbctLandmarks()[5].point[1], -10});
        settle();
    }
    QImage shot() {
        // Settling first lets pending changes reach the views, so a caller can change the state
        // and take a shot straight away.
        settle();
        return host.grab().toImage();
    }
    // The shot's pixel under a widget point of a view.
    static QColor pixelAt(const QImage& shot, const DentalViews& f, MprPlane plane, QPointF at) {
        const double r = shot.devicePixelRatio();
        // The point goes from the view to the host window and then to device pixels. A host x of
        // 10.4 at ratio 2 becomes 20.8, and floor picks pixel 20, the one that contains it;
        // rounding would pick its neighbour.
        const QPointF p = (f.widget(plane).mapTo(&f.host, QPointF(0, 0)) + at) * r;
        return shot.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
    }
};

TEST(GuideOverlaySnapshot, ThreeViewsStraightAndAfterA30DegreeTurn) {
    DentalViews f;
    const QImage straight = f.shot();
    ASSERT_TRUE(straight.save((ArtifactPath("guides-straight"))));

    // What the overlays add: the same views without them.
    for (const MprPlane plane : kMprPlanes) {
        f.overlay(plane).hide();
    }
    const QImage bare = f.shot();
    for (const MprPlane plane : kMprPlanes) {
        f.overlay(plane).show();
    }
    for (const MprPlane plane : kMprPlanes) {
        SCOPED_TRACE(MprPlaneIndex(plane));
        const GuideOverlayModel& m = f.model(plane);
        // Both points lie in guide A's direction: 30 pixels out the line is drawn, while 15 pixels
        // out is still inside the gap around the crossing, where the overlay must leave the image
        // untouched.
        const QPointF onGuideA = m.centre + 30 * m.guideAxisA;
        const QPointF inGap = m.centre + 15 * m.guideAxisA;
        EXPECT_NE(DentalViews::pixelAt(straight, f, plane, onGuideA),
                  DentalViews::pixelAt(bare, f, plane, onGuideA));
        EXPECT_EQ(DentalViews::pixelAt(straight, f, plane, inGap),
                  DentalViews::pixelAt(bare, f, plane, inGap));
        // A rotation handle is a disc of guide A's colour.
        const QPointF handle =
            m.centre + GuideHandleDistances(m.centre, m.guideAxisA, f.overlay(plane).size()).inner *
                           m.guideAxisA;
        EXPECT_EQ(DentalViews::pixelAt(straight, f, plane, handle), m.colourA);
        // The crossing's dark core.
        EXPECT_EQ(DentalViews::pixelAt(straight, f, plane, m.centre), QColor(0x0B, 0x1F, 0x3A));
    }

    ASSERT_TRUE(f.state.rotateGuides(MprPlane::Axial, 30 * std::numbers::pi / 180));
    const QImage rotated = f.shot();
    ASSERT_TRUE(rotated.save((ArtifactPath("guides-rotated-30"))));
    const GuideOverlayModel& axial = f.model(MprPlane::Axial);
    // The slope is tan(30 degrees), about 0.577. The quotient of y and x is the same whichever way
    // along the line the axis points.
    EXPECT_NEAR(axial.guideAxisA.y() / axial.guideAxisA.x(), std::tan(std::numbers::pi / 6), 1e-9);
    // The handle is worked out again from the turned axis, since its distance from the crossing
    // depends on the axis and the overlay's size.
    const QPointF handle = axial.centre + GuideHandleDistances(axial.centre, axial.guideAxisA,
                                                               f.overlay(MprPlane::Axial).size())
                                                  .inner *
                                              axial.guideAxisA;
    EXPECT_EQ(DentalViews::pixelAt(rotated, f, MprPlane::Axial, handle), axial.colourA);
}

}  // namespace
}  // namespace velk
