#include "MprWindowTest.h"

#include "viewer/chrome/ToolRail.h"
#include "viewer/overlay/AnnotationPainter.h"

#include <QToolButton>

namespace velk::test {
namespace {

// Radians in one degree, so dividing an angle by it gives degrees: 0.5236 / 0.01745 is about 30.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

using GuideOverlaysTest = MprWindowTest;

TEST_F(GuideOverlaysTest, TheOpenStudyShowsGuidesThroughTheCrosshairInAllThreeViews) {
    SaveArtifact(*window_, "guides-straight");
    for (const MprPlane plane : kMprPlanes) {
        const char* view = kMprViews[MprPlaneIndex(plane)];
        const GuideOverlayModel& model = ModelOf(view);
        EXPECT_TRUE(OverlayOf(view).isVisible()) << view;
        EXPECT_TRUE(model.active) << view;
        EXPECT_TRUE(model.guidesShown) << view;
        EXPECT_TRUE(model.centreShown) << view;
        // Points of the overlay model are used as points of the view when input is sent, which
        // holds only while both have the same size.
        EXPECT_EQ(OverlayOf(view).size(), View(view).size()) << view;
        // Each guide in the colour of the plane it stands for.
        const auto [planeA, planeB] = GuidePlanesOf(plane);
        EXPECT_EQ(model.colourA, GuideColourOf(planeA)) << view;
        EXPECT_EQ(model.colourB, GuideColourOf(planeB)) << view;
        SaveArtifact(View(view), std::string("guides-straight-") + view);
    }
    // The crosshair starts in the middle of the volume; every view's guides cross there.
    ExpectAllCrossingsAt(phantom_.geometry.centre(), 0.5);
}

TEST_F(GuideOverlaysTest, EachViewsNameKeepsClearOfTheTopLeftAnnotationBlock) {
    for (const char* view : kMprViews) {
        SCOPED_TRACE(view);
        const img::SliceView& picture = *View(view).renderWindow();
        EXPECT_EQ(picture.cornerText(), QString::fromUtf8(view));
        // An empty block would leave nothing to collide with the name, and the overlap check would
        // then pass without testing anything.
        ASSERT_FALSE(ModelOf(view).cornerTexts[0].isEmpty());
        // What the overlay draws, alone: transparent wherever it draws nothing.
        const QImage drawn = OverlayOf(view).grab().toImage();
        // Rounded outwards to whole pixels, so a pixel the name covers only in part still counts
        // as the name's.
        const QRect label = picture.cornerTextRect().toAlignedRect();
        ASSERT_FALSE(label.isEmpty());
        int overLabel = 0;
        int besideBelow = 0;
        // The scan runs from the top to 59 rows below the label. A label whose bottom is 23 gives
        // rows 0 to 82, and those from 24 on count as below it.
        for (int y = 0; y < label.bottom() + 60 && y < drawn.height(); ++y) {
            for (int x = 0; x < 200 && x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)) == 0) continue;
                if (label.contains(x, y)) ++overLabel;
                if (y > label.bottom()) ++besideBelow;
            }
        }
        EXPECT_EQ(overLabel, 0) << "the overlay draws over the view's name";
        // Together with the zero above, this shows that the block moved down rather than vanished.
        EXPECT_GT(besideBelow, 50) << "the top-left block is not drawn below the name";
    }
}

// The bottom row of each view at the sizes the window is tested and used at, with the slab's
// three lines at the left and the crosshair in a lower incisor's dentin, over white, and near a
// corner of the volume, where the readout runs longest: the bottom letter and the scale bar
// make way for the corner blocks and for each other, halos and all.
TEST_F(GuideOverlaysTest, NoTwoTextsOfTheBottomRowOverlapInAnyView) {
    window_->findChild<ToolRail*>()->controls().thickSlab->click();
    Settle();
    const auto dentin = phantom::CbctLandmarks()[4].point;
    struct Place {
        std::string name;
        img::Vec3 crosshair;
    };
    for (const Place& place : {Place{"dentin", {dentin[0], dentin[1], dentin[2]}},
                               Place{"far", {-38.5, -38.5, -30.5}}}) {
        for (const char* view : {"Coronal", "Axial"}) {
            const QPointF to = WidgetAt(view, place.crosshair);
            Drag(view, ModelOf(view).centre, {(ModelOf(view).centre + to) / 2, to});
        }
        ASSERT_TRUE(ModelOf("Axial").cornerTexts[2].contains(QStringLiteral("Thk: ")));
        for (const QSize& size :
             {QSize(1400, 900), QSize(1150, 800), QSize(1100, 760), QSize(1600, 1000)}) {
            window_->resize(size);
            Settle();
            for (const char* view : kMprViews) {
                const std::string name =
                    place.name + "-" + view + "-" + std::to_string(size.width());
                SCOPED_TRACE(name + ": " + ModelOf(view).cornerTexts[3].toStdString());
                MprGuideOverlay& overlay = OverlayOf(view);
                const BottomRowBoxes row =
                    LayOutBottomRow(&overlay, overlay.model(), QSizeF(overlay.size()),
                                    View(view).renderWindow()->cornerTextRect());
                ASSERT_FALSE(row.letter.isEmpty());
                ASSERT_FALSE(row.scaleBar.isEmpty());
                std::vector<QRectF> boxes = row.cornerLines;
                boxes.push_back(row.letter);
                boxes.push_back(row.scaleBar);
                const double halo = kTextHaloWidth;
                // Lines of one block stack edge to edge.
                const std::size_t lines = row.cornerLines.size();
                const auto oneBlock = [&](std::size_t i, std::size_t j) {
                    const double middle = overlay.width() / 2.0;
                    return i < lines && j < lines &&
                           (boxes[i].left() < middle) == (boxes[j].left() < middle);
                };
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                        if (oneBlock(i, j)) continue;
                        EXPECT_FALSE(boxes[i]
                                         .adjusted(-halo, -halo, halo, halo)
                                         .intersects(boxes[j].adjusted(-halo, -halo, halo, halo)))
                            << "boxes " << i << " and " << j << " of " << boxes.size();
                    }
                }
                // The letter is drawn where it was laid out.
                const QImage drawn = overlay.grab().toImage();
                const QRect letter = row.letter.toAlignedRect();
                int inked = 0;
                for (int y = letter.top(); y <= letter.bottom(); ++y) {
                    for (int x = letter.left(); x <= letter.right(); ++x) {
                        inked += qAlpha(drawn.pixel(x, y)) > 200 ? 1 : 0;
                    }
                }
                EXPECT_GT(inked, 10);
                SaveArtifact(View(view), "bottom-row-" + name);
            }
        }
    }
}

TEST_F(GuideOverlaysTest, AWheelTurnInTheAxialViewMovesItsSliceAndTheGuidesInTheOthers) {
    const img::Vec3 before = CrossingOf("Axial");
    const int axialSlice = SliceOf("Axial");
    const int coronalSlice = SliceOf("Coronal");
    const QPointF coronalCrossing = ModelOf("Coronal").centre;
    // Qt reports 120 for one wheel notch, so this is three notches, sent from a point off the
    // crossing.
    Wheel("Axial", ModelOf("Axial").centre + QPointF(30, 30), 3 * 120);
    // Three notches, three slices of 0.5 mm along the axial normal.
    EXPECT_EQ(std::abs(SliceOf("Axial") - axialSlice), 3);
    EXPECT_EQ(SliceOf("Coronal"), coronalSlice);
    const img::Vec3 moved = CrossingOf("Coronal");
    // The dot product keeps only the part of the move along the axial normal, and its sign is
    // dropped because either direction will do: 3 * 0.5 = 1.5 mm.
    EXPECT_NEAR(std::abs(img::dot(moved - before, NormalOf("Axial"))), 1.5, 0.01);
    EXPECT_GT(std::abs(ModelOf("Coronal").centre.y() - coronalCrossing.y()), 1.0);
    ExpectAllCrossingsAt(moved, 0.5);
}

TEST_F(GuideOverlaysTest, AWindowLevelDragUpdatesTheCornerAnnotationsOfEveryView) {
    const QString before = ModelOf("Coronal").cornerTexts[2];
    // Pins the starting width, so that a later difference comes from the drag.
    ASSERT_TRUE(before.contains(QStringLiteral("W: 400"))) << before.toStdString();
    QTest::keyClick(window_.get(), Qt::Key_W);
    Settle();
    const QPointF from = ModelOf("Axial").centre + QPointF(40, 40);
    Drag("Axial", from, {from + QPointF(30, 0), from + QPointF(60, 0)});
    for (const char* view : kMprViews) {
        const QString after = ModelOf(view).cornerTexts[2];
        EXPECT_NE(after, before) << view;
        // The text has to change and still carry a window width; an emptied corner would satisfy
        // the inequality alone.
        EXPECT_TRUE(after.contains(QStringLiteral("W: "))) << view << ": " << after.toStdString();
    }
}

TEST_F(GuideOverlaysTest, DraggingTheCrossingPointMovesTheCrosshair) {
    const QPointF from = ModelOf("Axial").centre;
    const QPointF to = from + QPointF(-40, 25);
    Drag("Axial", from, {from + QPointF(-10, 6), from + QPointF(-25, 15), to});
    EXPECT_NEAR(ModelOf("Axial").centre.x(), to.x(), 1.5);
    EXPECT_NEAR(ModelOf("Axial").centre.y(), to.y(), 1.5);
    // The drop point is turned into a world position after the drag, and all three views must
    // cross there, not just the one dragged in.
    ExpectAllCrossingsAt(WorldAt("Axial", to), 0.75);
}

TEST_F(GuideOverlaysTest, ARotationHandleDragTurnsTheOtherTwoPlanesAndKeepsThemOrthogonal) {
    window_->setToolMode(ToolMode::Rotate);
    Settle();
    // Normals and crosshair are taken before the turn, as references for what may change and what
    // may not.
    const img::Vec3 axialNormal = NormalOf("Axial");
    const img::Vec3 coronalNormal = NormalOf("Coronal");
    const img::Vec3 crosshair = CrossingOf("Axial");
    TurnGuides("Axial", RotationHandleOf("Axial"), 30.0);
    SaveArtifact(*window_, "guides-rotated-30");
    for (const char* view : kMprViews) {
        SaveArtifact(View(view), std::string("guides-rotated-30-") + view);
    }
    // The axial plane stays; the coronal turns by about 30 degrees about its normal.
    EXPECT_NEAR(img::dot(NormalOf("Axial"), axialNormal), 1.0, 1e-9);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. A dot product of 0.866 comes out as 30 degrees.
    const double turned =
        std::acos(std::clamp(img::dot(NormalOf("Coronal"), coronalNormal), -1.0, 1.0)) / kDegree;
    EXPECT_NEAR(turned, 30.0, 2.0);
    // A dot product of zero is a right angle. The turn itself may be off by 2 degrees, but the
    // planes must stay square to each other far more closely.
    EXPECT_NEAR(img::dot(NormalOf("Coronal"), axialNormal), 0.0, 1e-6);
    EXPECT_NEAR(img::dot(NormalOf("Sagittal"), axialNormal), 0.0, 1e-6);
    EXPECT_NEAR(img::dot(NormalOf("Sagittal"), NormalOf("Coronal")), 0.0, 1e-6);
    // They still meet in the crosshair, which kept its place.
    ExpectAllCrossingsAt(crosshair, 0.5);
}

}  // namespace
}  // namespace velk::test
