#include "WindowTestSupport.h"

#include "viewer/chrome/ToolRail.h"
#include "viewer/display/VolumePanel.h"

#include <QToolButton>

namespace velk::test {
namespace {

// The 3D panel's buttons as the window answers them (no OpenGL here: the panel keeps its
// controls without a picture).
class VolumePanelTest : public WindowTest {
protected:
    VolumePanel& Panel() const { return *window_->findChild<VolumePanel*>(); }
    QToolButton& Maximise() const { return *Panel().maximiseButton(); }
};

// The maximise button puts the 3D panel alone in the grid and brings back the layout it left,
// around the active plane; a reset of the views leaves the focused view too.
TEST_F(VolumePanelTest, TheMaximiseButtonFocusesThe3DViewAndRestoresTheLayout) {
    OpenStudyAAndWait();
    window_->setActivePlane(MprPlane::Sagittal);
    const ToolRailControls& rail = window_->findChild<ToolRail*>()->controls();
    QTest::mouseClick(rail.layouts[static_cast<int>(ViewportLayout::SideBySide)], Qt::LeftButton);
    Settle();
    const std::array<Cell, 4> sideBySide = Cells();
    ASSERT_EQ(sideBySide[2], (Cell{0, 0, 1, 1}));

    ASSERT_TRUE(Maximise().isEnabled());
    QTest::mouseClick(&Maximise(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(Maximise().isChecked());
    EXPECT_EQ(Status(), QStringLiteral("Focused 3D view"));
    EXPECT_EQ(Cells(), (std::array<Cell, 4>{kNotInGrid, kNotInGrid, kNotInGrid, Cell{0, 0, 1, 1}}));
    SaveArtifact(*window_, "focused-3d");

    QTest::mouseClick(&Maximise(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(Maximise().isChecked());
    EXPECT_EQ(Status(), QStringLiteral("Restored MPR + 3D layout"));
    EXPECT_EQ(Cells(), sideBySide);

    QTest::mouseClick(&Maximise(), Qt::LeftButton);
    Settle();
    QTest::mouseClick(rail.resetView, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(Maximise().isChecked());
    EXPECT_EQ(Cells(), sideBySide);
}

TEST_F(VolumePanelTest, TheThreeDSwitchPausesAndResumesRenderingAndSaysSo) {
    OpenStudyAAndWait();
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
