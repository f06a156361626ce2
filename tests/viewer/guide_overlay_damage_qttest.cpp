#include "overlay_views_fixture.h"
#include "viewer/overlay/GuideOverlayDamage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace velk {
namespace {

using test::OverlayViews;

// What the overlay paints from a model, on transparency, through its own paint event.
QImage Painted(MprGuideOverlay& overlay, const GuideOverlayModel& model) {
    const GuideOverlayModel kept = overlay.model();
    overlay.model() = model;
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    overlay.model() = kept;
    return image;
}

// The region of the pixels that differ between two pictures of the same size.
QRegion Differences(const QImage& a, const QImage& b) {
    QRegion differences;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) differences += QRect(x, y, 1, 1);
        }
    }
    return differences;
}

struct DamageCase {
    std::string name;
    std::function<void(OverlayViews&)> change;
    // Whether the damage must leave some of the overlay alone.
    bool partial;
};

TEST(GuideOverlayDamage, CoversEveryChangedPixelAndOnlyWhatAChangeTouches) {
    const std::vector<DamageCase> cases = {
        {"slab of the coronal plane",
         [](OverlayViews& f) {
             f.state.setSlabEnabled(true);
             f.state.setSlabHalfSlices(MprPlane::Coronal, 4);
         },
         true},
        {"crosshair moved",
         [](OverlayViews& f) {
             f.state.applyCrosshairPosition(f.state.crosshair() + img::Vec3{1.8, -2.25, 3.0});
         },
         true},
        {"level window in the corner texts",
         [](OverlayViews& f) {
             f.inputs.levelWindow = img::LevelWindow(300, 1200);
             f.refresh();
         },
         true},
        {"guides turned", [](OverlayViews& f) { f.state.rotateGuides(MprPlane::Sagittal, 0.4); },
         false},
        {"annotations hidden",
         [](OverlayViews& f) {
             f.inputs.overlaysShown = false;
             f.refresh();
         },
         false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayViews f;
        // A study UID as long as real ones: in these narrow views it is cut short beside the
        // top-right block, and so changes with it.
        f.inputs.study = {"Doe^Jane", "1.2.840.113619.2.55.3.604688119.971", "CT", "20240105",
                          "Dental CBCT"};
        f.refresh();
        std::array<GuideOverlayModel, 3> before;
        for (const MprPlane plane : kMprPlanes) before[MprPlaneIndex(plane)] = f.model(plane);
        c.change(f);
        bool anyChanged = false;
        for (const MprPlane plane : kMprPlanes) {
            SCOPED_TRACE(MprPlaneIndex(plane));
            MprGuideOverlay& overlay = f.overlay(plane);
            const QRegion damage =
                GuideOverlayDamage(before[MprPlaneIndex(plane)], f.model(plane), overlay.size(),
                                   f.view(plane)->cornerTextRect(), &overlay);
            const QImage was = Painted(overlay, before[MprPlaneIndex(plane)]);
            const QImage is = Painted(overlay, f.model(plane));
            const double r = was.devicePixelRatio();
            // The pictures are in device pixels, the damage in widget pixels.
            QRegion differences;
            for (const QRect& pixel : Differences(was, is)) {
                differences +=
                    QRectF(pixel.x() / r, pixel.y() / r, pixel.width() / r, pixel.height() / r)
                        .toAlignedRect();
            }
            anyChanged = anyChanged || !differences.isEmpty();
            EXPECT_TRUE((differences - damage).isEmpty())
                << "changed pixels outside the damage, around "
                << (differences - damage).boundingRect().x() << ","
                << (differences - damage).boundingRect().y();
            if (c.partial && !differences.isEmpty()) {
                EXPECT_NE(damage, QRegion(overlay.rect()));
            }
        }
        EXPECT_TRUE(anyChanged);
    }
}

TEST(GuideOverlayDamage, NothingPaintedChangedIsNoDamage) {
    OverlayViews f;
    MprGuideOverlay& overlay = f.overlay(MprPlane::Coronal);
    GuideOverlayModel after = f.model(MprPlane::Coronal);
    // Pointer bookkeeping and the measurements' hit data are not painted.
    after.lastPosition = QPointF(17, 4);
    after.accumulatedAngle = 0.3;
    EXPECT_TRUE(GuideOverlayDamage(f.model(MprPlane::Coronal), after, overlay.size(),
                                   f.view(MprPlane::Coronal)->cornerTextRect(), &overlay)
                    .isEmpty());
}

TEST(GuideOverlayDamage, AnAxialSlabChangeRepaintsOneBandInTheOtherViews) {
    OverlayViews f;
    f.state.setSlabEnabled(true);
    const GuideOverlayModel before = f.model(MprPlane::Coronal);
    f.state.setSlabHalfSlices(MprPlane::Axial, 1);
    MprGuideOverlay& overlay = f.overlay(MprPlane::Coronal);
    const QRegion damage =
        GuideOverlayDamage(before, f.model(MprPlane::Coronal), overlay.size(),
                           f.view(MprPlane::Coronal)->cornerTextRect(), &overlay);
    // One strip across the view along the axial guide: a single rectangle, so that the view
    // below blits it without a clip of many pieces.
    ASSERT_EQ(damage.rectCount(), 1);
    EXPECT_EQ(damage.boundingRect().width(), overlay.width());
    EXPECT_LT(damage.boundingRect().height(), overlay.height() / 2);
}

}  // namespace
}  // namespace velk
