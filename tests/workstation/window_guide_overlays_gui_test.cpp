#include "WindowTestSupport.h"

#include "imaging/views/SliceView.h"
#include "viewer/PlaneVectorGeometry.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"

#include <QWheelEvent>

namespace velk::test {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr const char* kViews[] = {"Axial", "Coronal", "Sagittal"};

// The phantom study open in MPR, and pointer input through the window as a person gives it.
class GuideOverlaysTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        OpenStudyA();
        ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()))
            << Status().toStdString();
        Settle();
        Settle();
    }

    // The overlay has no meta-object of its own, so findChild cannot tell it from a QWidget.
    MprGuideOverlay& OverlayOf(const char* view) const {
        for (QWidget* child : View(view).findChildren<QWidget*>()) {
            if (auto* overlay = dynamic_cast<MprGuideOverlay*>(child)) return *overlay;
        }
        throw std::logic_error("the view has no guide overlay");
    }
    const GuideOverlayModel& ModelOf(const char* view) const { return OverlayOf(view).model(); }
    // The world point under a point of the view's widget.
    img::Vec3 WorldAt(const char* view, const QPointF& at) const {
        const img::SliceView& picture = *View(view).renderWindow();
        return picture.widgetToWorld(picture.mapFrom(&View(view), at));
    }
    img::Vec3 CrossingOf(const char* view) const { return WorldAt(view, ModelOf(view).centre); }
    img::Vec3 NormalOf(const char* view) const {
        return NormalizeVec3(View(view).sliceNavigationController().currentPlane()->normal());
    }
    int SliceOf(const char* view) const {
        return View(view).sliceNavigationController().stepper().pos();
    }

    QWindow* Window() const { return window_->windowHandle(); }
    QPoint InWindow(const char* view, QPointF at) const {
        return View(view).mapTo(window_.get(), at.toPoint());
    }
    void Drag(const char* view, QPointF from, const std::vector<QPointF>& through) {
        QTest::mousePress(Window(), Qt::LeftButton, {}, InWindow(view, from));
        Settle();
        for (const QPointF& at : through) {
            QTest::mouseEvent(QTest::MouseMove, Window(), Qt::LeftButton, {}, InWindow(view, at));
            Settle();
        }
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, InWindow(view, through.back()));
        Settle();
    }
    void Wheel(const char* view, QPointF at, int units) {
        const QPointF inWindow = InWindow(view, at);
        QWheelEvent event(inWindow, Window()->mapToGlobal(inWindow.toPoint()), QPoint(),
                          QPoint(0, units), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Window(), &event);
        Settle();
    }

    void ExpectAllCrossingsAt(const img::Vec3& point, double toleranceMm) const {
        for (const char* view : kViews) {
            const img::Vec3 crossing = CrossingOf(view);
            EXPECT_LT(img::norm(crossing - point), toleranceMm)
                << view << " crosses at (" << crossing.x << ", " << crossing.y << ", " << crossing.z
                << ")";
        }
    }
};

TEST_F(GuideOverlaysTest, TheOpenStudyShowsGuidesThroughTheCrosshairInAllThreeViews) {
    SaveArtifact(*window_, "guides-straight");
    for (const MprPlane plane : kMprPlanes) {
        const char* view = kViews[MprPlaneIndex(plane)];
        const GuideOverlayModel& model = ModelOf(view);
        EXPECT_TRUE(OverlayOf(view).isVisible()) << view;
        EXPECT_TRUE(model.active) << view;
        EXPECT_TRUE(model.guidesShown) << view;
        EXPECT_TRUE(model.centreShown) << view;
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
    for (const char* view : kViews) {
        SCOPED_TRACE(view);
        const img::SliceView& picture = *View(view).renderWindow();
        EXPECT_EQ(picture.cornerText(), QString::fromUtf8(view));
        ASSERT_FALSE(ModelOf(view).cornerTexts[0].isEmpty());
        // What the overlay draws, alone: transparent wherever it draws nothing.
        const QImage drawn = OverlayOf(view).grab().toImage();
        const QRect label = picture.cornerTextRect().toAlignedRect();
        ASSERT_FALSE(label.isEmpty());
        int overLabel = 0;
        int besideBelow = 0;
        for (int y = 0; y < label.bottom() + 60 && y < drawn.height(); ++y) {
            for (int x = 0; x < 200 && x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)) == 0) continue;
                if (label.contains(x, y)) ++overLabel;
                if (y > label.bottom()) ++besideBelow;
            }
        }
        EXPECT_EQ(overLabel, 0) << "the overlay draws over the view's name";
        EXPECT_GT(besideBelow, 50) << "the top-left block is not drawn below the name";
    }
}

TEST_F(GuideOverlaysTest, AWheelTurnInTheAxialViewMovesItsSliceAndTheGuidesInTheOthers) {
    const img::Vec3 before = CrossingOf("Axial");
    const int axialSlice = SliceOf("Axial");
    const int coronalSlice = SliceOf("Coronal");
    const QPointF coronalCrossing = ModelOf("Coronal").centre;
    Wheel("Axial", ModelOf("Axial").centre + QPointF(30, 30), 3 * 120);
    // Three notches, three slices of 0.5 mm along the axial normal.
    EXPECT_EQ(std::abs(SliceOf("Axial") - axialSlice), 3);
    EXPECT_EQ(SliceOf("Coronal"), coronalSlice);
    const img::Vec3 moved = CrossingOf("Coronal");
    EXPECT_NEAR(std::abs(img::dot(moved - before, NormalOf("Axial"))), 1.5, 0.01);
    EXPECT_GT(std::abs(ModelOf("Coronal").centre.y() - coronalCrossing.y()), 1.0);
    ExpectAllCrossingsAt(moved, 0.5);
}

TEST_F(GuideOverlaysTest, AWindowLevelDragUpdatesTheCornerAnnotationsOfEveryView) {
    const QString before = ModelOf("Coronal").cornerTexts[2];
    ASSERT_TRUE(before.contains(QStringLiteral("W: 400"))) << before.toStdString();
    QTest::keyClick(window_.get(), Qt::Key_W);
    Settle();
    const QPointF from = ModelOf("Axial").centre + QPointF(40, 40);
    Drag("Axial", from, {from + QPointF(30, 0), from + QPointF(60, 0)});
    for (const char* view : kViews) {
        const QString after = ModelOf(view).cornerTexts[2];
        EXPECT_NE(after, before) << view;
        EXPECT_TRUE(after.contains(QStringLiteral("W: "))) << view << ": " << after.toStdString();
    }
}

TEST_F(GuideOverlaysTest, DraggingTheCrossingPointMovesTheCrosshair) {
    const QPointF from = ModelOf("Axial").centre;
    const QPointF to = from + QPointF(-40, 25);
    Drag("Axial", from, {from + QPointF(-10, 6), from + QPointF(-25, 15), to});
    EXPECT_NEAR(ModelOf("Axial").centre.x(), to.x(), 1.5);
    EXPECT_NEAR(ModelOf("Axial").centre.y(), to.y(), 1.5);
    ExpectAllCrossingsAt(WorldAt("Axial", to), 0.75);
}

TEST_F(GuideOverlaysTest, ARotationHandleDragTurnsTheOtherTwoPlanesAndKeepsThemOrthogonal) {
    window_->setToolMode(ToolMode::Rotate);
    Settle();
    const img::Vec3 axialNormal = NormalOf("Axial");
    const img::Vec3 coronalNormal = NormalOf("Coronal");
    const img::Vec3 crosshair = CrossingOf("Axial");
    const GuideOverlayModel& axial = ModelOf("Axial");
    const QPointF centre = axial.centre;
    const QPointF handle =
        centre + GuideHandleDistances(centre, axial.guideAxisA, OverlayOf("Axial").size()).inner *
                     axial.guideAxisA;
    const double radius = std::hypot(handle.x() - centre.x(), handle.y() - centre.y());
    const double start = std::atan2(axial.guideAxisA.y(), axial.guideAxisA.x());
    std::vector<QPointF> path;
    for (const double degrees : {5.0, 10.0, 15.0, 20.0, 25.0, 30.0}) {
        path.push_back(centre + radius * QPointF(std::cos(start + degrees * kDegree),
                                                 std::sin(start + degrees * kDegree)));
    }
    Drag("Axial", handle, path);
    QTest::qWait(20);
    Settle();
    SaveArtifact(*window_, "guides-rotated-30");
    for (const char* view : kViews) {
        SaveArtifact(View(view), std::string("guides-rotated-30-") + view);
    }
    // The axial plane stays; the coronal turns by about 30 degrees about its normal.
    EXPECT_NEAR(img::dot(NormalOf("Axial"), axialNormal), 1.0, 1e-9);
    const double turned =
        std::acos(std::clamp(img::dot(NormalOf("Coronal"), coronalNormal), -1.0, 1.0)) / kDegree;
    EXPECT_NEAR(turned, 30.0, 2.0);
    EXPECT_NEAR(img::dot(NormalOf("Coronal"), axialNormal), 0.0, 1e-6);
    EXPECT_NEAR(img::dot(NormalOf("Sagittal"), axialNormal), 0.0, 1e-6);
    EXPECT_NEAR(img::dot(NormalOf("Sagittal"), NormalOf("Coronal")), 0.0, 1e-6);
    // They still meet in the crosshair, which kept its place.
    ExpectAllCrossingsAt(crosshair, 0.5);
}

}  // namespace
}  // namespace velk::test
