#include "MprWindowTest.h"

#include "imaging/views/SliceRenderer.h"
#include "tools/phantom/VolumeCacheWriter.h"

#include <QImage>

#include <cmath>
#include <string>

namespace velk::test {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Faults that other viewers shipped in coupled MPR, one row each: a row fails while its fault
// is there.
class MprPeerFaultsTest : public MprWindowTest {
public:
    // The rows.
    void RotationSurvivesMaximiseAndLayoutChanges();
    void ObliqueBallStaysRoundInAnisotropicVoxels();
    void WheelInATurnedViewMovesAlongItsOwnNormal();
    void SlabChangeTouchesNoOtherView();
    void PlaneTiltedForwardIsDrawnTiltedForward();
    void GuidesFollowAWindowResizeAPanAndAZoom();

protected:
    void UseRotateTool() {
        window_->setToolMode(ToolMode::Rotate);
        Settle();
    }
    // The guides of the axial view turned by 30 degrees and the coronal view's by 20, so that
    // no plane stands along a voxel axis any more.
    void TurnPlanesOblique() {
        UseRotateTool();
        TurnGuides("Axial", RotationHandleOf("Axial"), 30.0);
        TurnGuides("Coronal", RotationHandleOf("Coronal"), 20.0);
        ASSERT_GT(std::abs(NormalOf("Axial").z), 1e-3);
        ASSERT_LT(std::abs(NormalOf("Axial").z), 0.99);
    }
    void ExpectGuidesOnTheCrosshair(const img::ImageGeometry& volume) const {
        EXPECT_EQ(BrokenMpr(volume), "");
    }
    std::array<img::Vec3, 3> Normals() const {
        return {NormalOf("Axial"), NormalOf("Coronal"), NormalOf("Sagittal")};
    }
    void ExpectSameNormals(const std::array<img::Vec3, 3>& before) const {
        const std::array<img::Vec3, 3> after = Normals();
        for (int p = 0; p < 3; ++p) {
            EXPECT_NEAR(img::dot(after[p], before[p]), 1.0, 1e-9) << kMprViews[p];
        }
    }
    void ExpectPerpendicularGuides() const {
        for (const char* view : kMprViews) {
            const GuideOverlayModel& model = ModelOf(view);
            EXPECT_NEAR(QPointF::dotProduct(model.guideAxisA, model.guideAxisB), 0.0, 1e-6) << view;
        }
    }

    // A study of one ball of 10 mm radius around the volume's middle, in voxels four times as
    // deep as they are wide; its cache is the only place the window finds it.
    void OpenBallStudy() {
        const std::string uid = "1.2.826.0.1.3680043.8.498.4242";
        phantom::VolumeCacheSpec spec;
        spec.studyInstanceUID = uid;
        spec.dimensions = {72, 72, 24};
        spec.spacing = {0.4, 0.4, 1.6};
        for (int a = 0; a < 3; ++a)
            spec.origin[a] = -(spec.dimensions[a] - 1) * spec.spacing[a] / 2;
        spec.slicesPerChunk = 8;
        spec.int16Source = [spec](int x, int y, int z) -> std::int16_t {
            const double px = spec.origin[0] + x * spec.spacing[0];
            const double py = spec.origin[1] + y * spec.spacing[1];
            const double pz = spec.origin[2] + z * spec.spacing[2];
            return std::sqrt(px * px + py * py + pz * pz) <= kBallRadiusMm ? 1000 : -1000;
        };
        phantom::WriteVolumeCache(StudyCacheDir(uid), spec);
        ballVolume_ = img::ImageGeometry({spec.origin[0], spec.origin[1], spec.origin[2]},
                                         img::Mat3({1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
                                         {spec.spacing[0], spec.spacing[1], spec.spacing[2]},
                                         spec.dimensions);
        window_->openStudy(QStringLiteral("ball-study"), QString::fromStdString(uid),
                           QStringLiteral("Ball^Test"), QStringLiteral("CT"),
                           QStringLiteral("20240105"));
        ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") +
                                  QString::fromStdString(uid)))
            << Status().toStdString();
        Settle();
        Settle();
    }
    // The ball's width along the screen's x and y in a view, in millimetres: the bright pixels
    // of the picture alone, measured through the crossing.
    std::pair<double, double> BallWidthsMm(const char* view) const {
        const QImage picture = View(view).renderWindow()->grab().toImage();
        const QPoint centre = ModelOf(view).centre.toPoint();
        const auto bright = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < picture.width() && y < picture.height() &&
                   qGray(picture.pixel(x, y)) > 128;
        };
        const auto span = [&](int dx, int dy) {
            int from = 0;
            while (bright(centre.x() - (from + 1) * dx, centre.y() - (from + 1) * dy)) ++from;
            int to = 0;
            while (bright(centre.x() + (to + 1) * dx, centre.y() + (to + 1) * dy)) ++to;
            const QPointF a = centre - QPointF(from * dx, from * dy);
            const QPointF b = centre + QPointF(to * dx, to * dy);
            return img::norm(WorldAt(view, b) - WorldAt(view, a));
        };
        return {span(1, 0), span(0, 1)};
    }

    static constexpr double kBallRadiusMm = 10.0;
    img::ImageGeometry ballVolume_;
};

// A turned view that went through a maximise or another layout came back straight, or with its
// guides no longer at right angles.
void MprPeerFaultsTest::RotationSurvivesMaximiseAndLayoutChanges() {
    TurnPlanesOblique();
    const std::array<img::Vec3, 3> turned = Normals();
    const auto expectTurnedAsBefore = [&] {
        Settle();
        Settle();
        ExpectSameNormals(turned);
        ExpectPerpendicularGuides();
        ExpectGuidesOnTheCrosshair(phantom_.geometry);
    };
    // Each view maximised and restored by a double click, then a round of the layouts.
    for (const char* view : kMprViews) {
        SCOPED_TRACE(view);
        for (int click = 0; click < 2; ++click) {
            QTest::mouseDClick(Window(), Qt::LeftButton, {},
                               View(view).mapTo(window_.get(), QPoint(30, 60)));
            expectTurnedAsBefore();
        }
    }
    for (const ViewportLayout layout : {ViewportLayout::Single, ViewportLayout::SideBySide,
                                        ViewportLayout::PrimaryPlusThree, ViewportLayout::Quad}) {
        SCOPED_TRACE(static_cast<int>(layout));
        window_->setLayout(layout);
        expectTurnedAsBefore();
    }
    SaveArtifact(*window_, "peer-fault-rotation-after-layouts");
}

// A reslice that mixed up the voxels' depth with their width stretched an oblique cut of a ball.
void MprPeerFaultsTest::ObliqueBallStaysRoundInAnisotropicVoxels() {
    OpenBallStudy();
    ASSERT_EQ(BrokenMpr(ballVolume_), "");
    TurnPlanesOblique();
    ASSERT_EQ(BrokenMpr(ballVolume_), "");
    SaveArtifact(*window_, "peer-fault-oblique-ball");
    // The crosshair stays in the ball's middle, so every view cuts its widest circle.
    ASSERT_LT(img::norm(ViewedCrosshair()), 0.5);
    for (const char* view : kMprViews) {
        const auto [across, down] = BallWidthsMm(view);
        EXPECT_NEAR(across, 2 * kBallRadiusMm, 1.5) << view;
        EXPECT_NEAR(down, 2 * kBallRadiusMm, 1.5) << view;
        EXPECT_NEAR(across, down, 1.2) << view;
    }
}

// Some viewers scrolled a turned view along the image's slice axis instead of its own normal.
void MprPeerFaultsTest::WheelInATurnedViewMovesAlongItsOwnNormal() {
    TurnPlanesOblique();
    window_->setToolMode(ToolMode::Crosshair);
    Settle();
    for (const char* view : kMprViews) {
        SCOPED_TRACE(view);
        const img::Vec3 before = ViewedCrosshair();
        const img::Vec3 normal = NormalOf(view);
        Wheel(view, ModelOf(view).centre + QPointF(40, 30), 2 * 120);
        const img::Vec3 moved = ViewedCrosshair() - before;
        ASSERT_GT(img::norm(moved), 0.2);
        EXPECT_LT(img::norm(img::cross(moved, normal)) / img::norm(moved), 1e-6);
        // Two notches, two slice spacings along that normal.
        EXPECT_NEAR(std::abs(img::dot(moved, normal)), 2 * phantom_.geometry.spacingAlong(normal),
                    1e-6);
        ExpectGuidesOnTheCrosshair(phantom_.geometry);
    }
}

// A slab made thicker in one view changed the slice count or the slice of another.
void MprPeerFaultsTest::SlabChangeTouchesNoOtherView() {
    const auto slabOf = [&](const char* view) {
        return View(view).renderWindow()->renderer().currentWorldPlaneGeometryNode()->get<int>(
            img::SliceRenderer::kThickSlicesNum, -1);
    };
    struct Seen {
        int steps;
        int slice;
        int slab;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [&](const char* view) {
        return Seen{SliceCountOf(view), SliceOf(view), slabOf(view)};
    };
    QTest::keyClick(window_.get(), Qt::Key_M);
    Settle();
    QTest::keyClick(window_.get(), Qt::Key_D);  // the coronal view
    Settle();
    const Seen axial = seen("Axial");
    const Seen sagittal = seen("Sagittal");
    const Seen coronal = seen("Coronal");
    for (int i = 0; i < 3; ++i) QTest::keyClick(window_.get(), Qt::Key_Plus);
    Settle();
    EXPECT_NE(slabOf("Coronal"), coronal.slab);
    EXPECT_EQ(SliceCountOf("Coronal"), coronal.steps);
    EXPECT_EQ(SliceOf("Coronal"), coronal.slice);
    EXPECT_EQ(seen("Axial"), axial);
    EXPECT_EQ(seen("Sagittal"), sagittal);
    // The same by the coronal guide's slab handle in the axial view.
    UseRotateTool();
    const Seen axialBefore = seen("Axial");
    const Seen sagittalBefore = seen("Sagittal");
    const GuideOverlayModel& model = ModelOf("Axial");
    const QPointF handle = GuideHandlePosition(model, OverlayOf("Axial").size(),
                                               GuideHoverAxis::GuideA, model.guideAxisA, 1.0);
    const QPointF outwards(-model.guideAxisA.y(), model.guideAxisA.x());
    Drag("Axial", handle, {handle + 6 * outwards, handle + 14 * outwards});
    EXPECT_EQ(seen("Axial"), axialBefore);
    EXPECT_EQ(seen("Sagittal"), sagittalBefore);
    ExpectGuidesOnTheCrosshair(phantom_.geometry);
}

// A plane tilted forward showed tilted backward in the views that cut it: its guide mirrored.
void MprPeerFaultsTest::PlaneTiltedForwardIsDrawnTiltedForward() {
    UseRotateTool();
    // The sagittal view shows the axial guide with the anterior side on its left: push that
    // end of the guide down, which tilts the axial plane forward (down at the front).
    ASSERT_EQ(ModelOf("Sagittal").orientationLeft, 3);  // "A"
    const QPointF a = RotationHandleOf("Sagittal", GuideHoverAxis::GuideA, 1.0);
    const QPointF b = RotationHandleOf("Sagittal", GuideHoverAxis::GuideA, -1.0);
    const QPointF anteriorHandle = a.x() < b.x() ? a : b;
    // Down on the left side is a turn against the clock on the screen.
    TurnGuides("Sagittal", anteriorHandle, -12.0);
    SaveArtifact(View("Sagittal"), "peer-fault-tilted-forward-Sagittal");
    // In the world: the axial plane falls towards the front (anterior is -y).
    const img::Vec3 n = NormalOf("Axial");
    const img::Vec3 forward = NormalizeVec3(img::Vec3{0, -1, 0} - n * img::dot(n, {0, -1, 0}));
    EXPECT_LT(forward.z, -std::sin(8 * kDegree)) << "the axial plane did not tilt forward";
    // On the screen, the guide's anterior end lies below its posterior end.
    const GuideOverlayModel& model = ModelOf("Sagittal");
    const QPointF anteriorEnd = model.guideAxisA.x() < 0 ? model.centre + 100 * model.guideAxisA
                                                         : model.centre - 100 * model.guideAxisA;
    EXPECT_GT(anteriorEnd.y(), model.centre.y() + 100 * std::sin(8 * kDegree));
    // And in every other view each guide runs along the plane it stands for.
    ExpectGuidesOnTheCrosshair(phantom_.geometry);
}

// Guides that stayed where they were when the picture under them moved.
void MprPeerFaultsTest::GuidesFollowAWindowResizeAPanAndAZoom() {
    TurnPlanesOblique();
    window_->resize(1150, 800);
    Settle();
    ExpectGuidesOnTheCrosshair(phantom_.geometry);
    window_->setToolMode(ToolMode::Pan);
    Settle();
    const QPointF from = ModelOf("Coronal").centre + QPointF(30, 30);
    Drag("Coronal", from, {from + QPointF(20, -15), from + QPointF(45, -30)});
    ExpectGuidesOnTheCrosshair(phantom_.geometry);
    window_->setToolMode(ToolMode::Zoom);
    Settle();
    Drag("Sagittal", from, {from + QPointF(0, -20), from + QPointF(0, -50)});
    ExpectGuidesOnTheCrosshair(phantom_.geometry);
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ShiftModifier);
    Settle();
    ExpectGuidesOnTheCrosshair(phantom_.geometry);
    EXPECT_TRUE(AreMprPlanesOrthogonal(LiveBases(), 1e-9));
}

struct FaultRow {
    const char* name;
    void (MprPeerFaultsTest::*check)();
};

const FaultRow kFaultRows[] = {
    {"RotationSurvivesMaximiseAndLayoutChanges",
     &MprPeerFaultsTest::RotationSurvivesMaximiseAndLayoutChanges},
    {"ObliqueBallStaysRoundInAnisotropicVoxels",
     &MprPeerFaultsTest::ObliqueBallStaysRoundInAnisotropicVoxels},
    {"WheelInATurnedViewMovesAlongItsOwnNormal",
     &MprPeerFaultsTest::WheelInATurnedViewMovesAlongItsOwnNormal},
    {"SlabChangeTouchesNoOtherView", &MprPeerFaultsTest::SlabChangeTouchesNoOtherView},
    {"PlaneTiltedForwardIsDrawnTiltedForward",
     &MprPeerFaultsTest::PlaneTiltedForwardIsDrawnTiltedForward},
    {"GuidesFollowAWindowResizeAPanAndAZoom",
     &MprPeerFaultsTest::GuidesFollowAWindowResizeAPanAndAZoom},
};

class MprPeerFaultTable : public MprPeerFaultsTest, public testing::WithParamInterface<FaultRow> {};

TEST_P(MprPeerFaultTable, IsNotThere) {
    (this->*GetParam().check)();
}

INSTANTIATE_TEST_SUITE_P(Rows, MprPeerFaultTable, testing::ValuesIn(kFaultRows),
                         [](const testing::TestParamInfo<FaultRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velk::test
