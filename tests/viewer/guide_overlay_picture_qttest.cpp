/*
 * Compares the picture an overlay keeps between repaints with two references for the same model:
 * the first picture of a new overlay, and a widget that paints the model with no kept picture. The
 * helpers grab these pictures and reduce a pair of them to a region or to one largest difference.
 * The tests settle the views, note the redraw counts and any picture or model they need later,
 * make a change, settle again and compare. The counts tell a reused picture from one redrawn to
 * the same pixels, which the pictures alone can't show.
 */
#include "overlay_views_fixture.h"
#include "viewer/overlay/AnnotationPainter.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/GuideOverlayDamage.h"
#include "viewer/overlay/GuidePainter.h"
#include "viewer/overlay/StaticTextCache.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velk {
namespace {

using test::OverlayViews;

// What an overlay shows, alone, at its screen's ratio: transparent where it draws nothing.
QImage Shown(MprGuideOverlay& overlay) {
    return overlay.grab().toImage();
}

// What a new overlay over the same view shows for the same model: its picture drawn at once.
QImage ShownAfresh(const MprGuideOverlay& overlay) {
    auto fresh = std::make_unique<MprGuideOverlay>(overlay.view());
    // The model goes in before show() and the grab, so the new overlay has no picture of an
    // earlier state to mend. The unique_ptr destroys it on return, after its picture is taken, so
    // no second overlay stays behind.
    fresh->model() = overlay.model();
    fresh->show();
    return Shown(*fresh);
}

// A widget over the overlay's view that paints the overlay's model straight on itself, with
// no kept picture, as a painter of its own starts: from the widget's font.
class PaintedOnItself : public QWidget {
public:
    explicit PaintedOnItself(const MprGuideOverlay& overlay)
        : QWidget(&overlay.view()), overlay_(overlay) {
        // Without a translucent background the grab would be filled where nothing is painted, and
        // would differ from the overlay's own transparent pixels.
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(overlay.geometry());
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintGuides(painter, overlay_.model(), size());
        // A new cache for each paint event, so no text laid out for an earlier font or model can
        // enter the reference picture.
        StaticTextCache texts;
        PaintAnnotations(painter, overlay_.model(), size(),
                         overlay_.view().renderWindow()->cornerTextRect(), texts);
    }

private:
    // Not owned: the overlay must outlive this widget. PaintedDirectly keeps the widget on the
    // stack for one grab, well within that.
    const MprGuideOverlay& overlay_;
};

QImage PaintedDirectly(const MprGuideOverlay& overlay) {
    PaintedOnItself direct(overlay);
    return direct.grab().toImage();
}

// The widget pixels where two pictures of one overlay differ.
QRegion Differences(const QImage& a, const QImage& b) {
    const double r = a.devicePixelRatio();
    QRegion differences;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                // Dividing by the ratio turns device pixels into widget coordinates, and
                // toAlignedRect rounds outwards to whole widget pixels. At ratio 2, device pixel 5
                // covers 2.5 to 3.0 and marks widget pixel 2. The rounding makes the result
                // comparable with a damage region, which is in widget pixels too.
                differences += QRectF(x / r, y / r, 1 / r, 1 / r).toAlignedRect();
            }
        }
    }
    return differences;
}

// The largest difference of one channel of one pixel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A QRgb holds blue, green, red and alpha in its four bytes from the lowest up. Taking
            // the bytes apart keeps a small step in red from counting as a huge difference of the
            // whole number.
            for (const int shift : {0, 8, 16, 24}) {
                largest = std::max(largest,
                                   std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            }
        }
    }
    return largest;
}

// Antialiased edges drawn anew through a clip of the stale parts come out a step or two apart
// from the same edges drawn whole, as they did on the screen through a partial repaint.
constexpr int kMendedShade = 2;

// Two pictures of one overlay alike pixel for pixel, or within tolerance.
void ExpectAlike(const QImage& a, const QImage& b, int tolerance = 0) {
    // The loops run over the size of the first picture and would read outside a smaller second
    // one, so a mismatch has to leave this helper here. ASSERT_EQ returns from the helper alone;
    // the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_LE(LargestDifference(a, b), tolerance);
}

std::array<int, 3> RedrawCounts(const OverlayViews& f) {
    std::array<int, 3> counts{};
    for (const MprPlane plane : kMprPlanes) {
        counts[MprPlaneIndex(plane)] = f.overlay(plane).pictureRedrawCount();
    }
    return counts;
}

// The three views in the rotate tool, with their handles, the coronal slab's band and the
// study's corner texts.
struct SlabViews : OverlayViews {
    SlabViews() {
        inputs.study = {"Doe^Jane", "1.2.840.99", "CT", "20240105", "Dental CBCT"};
        state.setSlabEnabled(true);
        state.setSlabHalfSlices(MprPlane::Coronal, 2);
        setToolMode(ToolMode::Rotate);
        settle();
    }
};

TEST(GuideOverlayPicture, AWholeRepaintOfTheViewBelowCopiesTheKeptPictureAsDrawnAfresh) {
    OverlayViews f;
    std::array<QImage, 3> was;
    for (const MprPlane plane : kMprPlanes) {
        was[MprPlaneIndex(plane)] = Shown(f.overlay(plane));
    }
    const QImage window = f.host.grab().toImage();
    const QImage slice = f.view(MprPlane::Axial)->renderer().picture();
    // The counts are read after the grabs above, so drawing that those caused is already in them
    // and can't be taken for a result of the updates below.
    const std::array<int, 3> counts = RedrawCounts(f);
    for (const MprPlane plane : kMprPlanes) {
        f.widget(plane).update();
    }
    f.settle();
    // A new picture of every view: another level window.
    f.levelWindows.setLevelWindow(img::LevelWindow(90, 120));
    f.rendering.requestUpdateAll();
    f.settle();
    // Guards the test's premise: had the slice stayed the same, an unchanged redraw count would
    // say nothing about repaints under new image content.
    ASSERT_NE(f.view(MprPlane::Axial)->renderer().picture(), slice);
    EXPECT_NE(f.host.grab().toImage(), window);
    EXPECT_EQ(RedrawCounts(f), counts);
    for (const MprPlane plane : kMprPlanes) {
        SCOPED_TRACE(MprPlaneIndex(plane));
        MprGuideOverlay& overlay = f.overlay(plane);
        const QImage shown = Shown(overlay);
        EXPECT_EQ(shown.devicePixelRatio(), test::ExpectedRatio());
        ExpectAlike(shown, was[MprPlaneIndex(plane)]);
        ExpectAlike(shown, ShownAfresh(overlay));
        ExpectAlike(shown, PaintedDirectly(overlay));
    }
    // Read once more, because the grabs in the loop could have redrawn a kept picture. The new
    // overlays of ShownAfresh count on their own.
    EXPECT_EQ(RedrawCounts(f), counts);
}

TEST(GuideOverlayPicture, ANewFontOfTheViewDrawsThePictureAnewInIt) {
    OverlayViews f;
    f.inputs.study = {"Doe^Jane", "1.2.840.99", "CT", "20240105", "Dental CBCT"};
    f.refresh();
    f.settle();
    MprGuideOverlay& overlay = f.overlay(MprPlane::Coronal);
    const QImage upright = Shown(overlay);
    const int count = overlay.pictureRedrawCount();
    QFont slanted = f.widget(MprPlane::Coronal).font();
    slanted.setItalic(true);
    f.widget(MprPlane::Coronal).setFont(slanted);
    f.settle();
    EXPECT_GT(overlay.pictureRedrawCount(), count);
    const QImage shown = Shown(overlay);
    // Italic text has to change some pixel. Otherwise the comparison below could pass with no text
    // in the picture at all.
    EXPECT_GT(LargestDifference(shown, upright), 0);
    ExpectAlike(shown, PaintedDirectly(overlay));
}

struct PictureCase {
    std::string name;
    std::function<void(SlabViews&)> change;
};

TEST(GuideOverlayPicture, AChangeIsDrawnOnlyInsideItsDamageAndLooksAsDrawnAfresh) {
    const std::vector<PictureCase> cases = {
        {"crosshair moved",
         [](SlabViews& f) {
             f.state.applyCrosshairPosition(f.state.crosshair() + img::Vec3{1.8, -2.25, 3.0});
         }},
        {"slab of the coronal plane",
         [](SlabViews& f) { f.state.setSlabHalfSlices(MprPlane::Coronal, 5); }},
        {"level window in the corner texts",
         [](SlabViews& f) {
             f.inputs.levelWindow = img::LevelWindow(300, 1200);
             f.refresh();
         }},
        {"pointer over a slab handle",
         [](SlabViews& f) {
             const GuideOverlayModel& m = f.model(MprPlane::Axial);
             // The pointer first goes 40 pixels along guide B from the crossing, then to guide A's
             // slab handle on side 1, so it arrives from elsewhere in the view.
             f.moveTo(MprPlane::Axial, m.centre + 40 * m.guideAxisB);
             f.moveTo(MprPlane::Axial,
                      GuideHandlePosition(m, f.overlay(MprPlane::Axial).size(),
                                          GuideHoverAxis::GuideA, m.guideAxisA, 1.0));
         }},
        {"a flash and its first fading step",
         [](SlabViews& f) {
             f.overlay(MprPlane::Sagittal).flash();
             f.settle();
             f.overlay(MprPlane::Sagittal).fadeFlash();
         }},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New views for each case, so that one change doesn't become the starting point of the
        // next.
        SlabViews f;
        std::array<GuideOverlayModel, 3> before;
        std::array<QImage, 3> was;
        for (const MprPlane plane : kMprPlanes) {
            // A copy, since the overlay's model changes in place and the damage needs the state
            // before the change as well as the one after.
            before[MprPlaneIndex(plane)] = f.model(plane);
            was[MprPlaneIndex(plane)] = Shown(f.overlay(plane));
        }
        const std::array<int, 3> counts = RedrawCounts(f);
        c.change(f);
        f.settle();
        bool anyChanged = false;
        for (const MprPlane plane : kMprPlanes) {
            SCOPED_TRACE(MprPlaneIndex(plane));
            MprGuideOverlay& overlay = f.overlay(plane);
            const QImage is = Shown(overlay);
            const QRegion damage =
                GuideOverlayDamage(before[MprPlaneIndex(plane)], overlay.model(), overlay.size(),
                                   f.view(plane)->cornerTextRect(), &overlay);
            const QRegion differences = Differences(was[MprPlaneIndex(plane)], is);
            anyChanged = anyChanged || !differences.isEmpty();
            // The check goes one way: damage may cover pixels that came out the same, but a pixel
            // that changed outside it fails. Both regions are in widget pixels, so they can be
            // subtracted.
            EXPECT_TRUE((differences - damage).isEmpty())
                << "changed pixels outside the damage, around "
                << (differences - damage).boundingRect().x() << ","
                << (differences - damage).boundingRect().y();
            ExpectAlike(is, ShownAfresh(overlay), kMendedShade);
            // A change may leave a view without damage, and that view must then keep its picture.
            // A redraw giving identical pixels would pass the comparisons above and is caught by
            // the count.
            if (damage.isEmpty()) {
                EXPECT_EQ(overlay.pictureRedrawCount(), counts[MprPlaneIndex(plane)]);
            }
        }
        // Keeps a case from passing because its change had no visible effect in any view.
        EXPECT_TRUE(anyChanged);
    }
}

TEST(GuideOverlayPicture, ANewSizeDrawsTheWholePictureAnew) {
    SlabViews f;
    MprGuideOverlay& overlay = f.overlay(MprPlane::Coronal);
    const int count = overlay.pictureRedrawCount();
    // One side shrinks by 40 and the other grows by 30, so the old picture neither covers the new
    // area nor fits inside it.
    f.widget(MprPlane::Coronal).resize(f.width - 40, f.height + 30);
    f.refresh();
    f.settle();
    ASSERT_EQ(overlay.size(), QSize(f.width - 40, f.height + 30));
    EXPECT_GT(overlay.pictureRedrawCount(), count);
    ExpectAlike(Shown(overlay), ShownAfresh(overlay), kMendedShade);
    ExpectAlike(Shown(overlay), PaintedDirectly(overlay), kMendedShade);
}

}  // namespace
}  // namespace velk
