#include "WindowTestSupport.h"

#include "viewer/display/VolumePanel.h"

#include <QToolButton>

namespace velk::test {
namespace {

using Cell = std::array<int, 4>;
constexpr Cell kNotInGrid{-1, -1, -1, -1};

// The 3D panel's buttons as the window answers them (no OpenGL here: the panel keeps its
// controls without a picture).
class VolumePanelTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        OpenStudyA();
        ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()));
        Settle();
    }
    VolumePanel& Panel() const { return *window_->findChild<VolumePanel*>(); }
};

TEST_F(VolumePanelTest, TheMaximiseButtonFocusesTheThreeDViewAndRestoresTheLayoutItLeft) {
    window_->setActivePlane(MprPlane::Sagittal);
    window_->setLayout(ViewportLayout::PrimaryPlusThree);
    Settle();
    ASSERT_EQ(CellOf(View("Sagittal")), (Cell{0, 0, 3, 1}));

    QTest::mouseClick(Panel().maximiseButton(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Status(), QStringLiteral("Focused 3D view"));
    EXPECT_EQ(CellOf(Volume3DPanel()), (Cell{0, 0, 1, 1}));
    for (const char* view : {"Axial", "Coronal", "Sagittal"}) {
        EXPECT_EQ(CellOf(View(view)), kNotInGrid) << view;
    }
    SaveArtifact(*window_, "focused-3d-view");

    QTest::mouseClick(Panel().maximiseButton(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Status(), QStringLiteral("Restored MPR + 3D layout"));
    EXPECT_EQ(CellOf(View("Sagittal")), (Cell{0, 0, 3, 1}))
        << "back to 1+3 around the active plane";
    EXPECT_NE(CellOf(Volume3DPanel()), kNotInGrid);
}

TEST_F(VolumePanelTest, ResetViewsLeavesTheFocusedThreeDView) {
    QTest::mouseClick(Panel().maximiseButton(), Qt::LeftButton);
    Settle();
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ShiftModifier);
    Settle();
    EXPECT_FALSE(Panel().maximiseButton()->isChecked());
    EXPECT_NE(CellOf(View("Axial")), kNotInGrid);
}

TEST_F(VolumePanelTest, TheThreeDSwitchPausesAndResumesRenderingAndSaysSo) {
    QTest::mouseClick(Panel().renderingSwitch(), Qt::LeftButton);
    EXPECT_FALSE(Panel().node()->get<bool>("volumerendering", true));
    EXPECT_EQ(Status(), QStringLiteral("3D volume rendering disabled"));
    EXPECT_EQ(Panel().infoLabel()->text(), QStringLiteral("3D volume rendering paused"));
    QTest::mouseClick(Panel().renderingSwitch(), Qt::LeftButton);
    EXPECT_TRUE(Panel().node()->get<bool>("volumerendering", false));
    EXPECT_EQ(Status(), QStringLiteral("3D volume rendering enabled"));
}

}  // namespace
}  // namespace velk::test
