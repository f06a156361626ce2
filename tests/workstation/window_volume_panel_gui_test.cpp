#include "WindowTestSupport.h"

#include "viewer/display/VolumePanel.h"

#include <QToolButton>

namespace velk::test {
namespace {

// The 3D panel's switch as the window answers it (no OpenGL here: the panel keeps its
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
