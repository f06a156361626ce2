/*
 * Switches guides, rotation and annotations by key and by button, and checks that the rail, the
 * header, the status line and the overlay models agree afterwards. The fixture opens the study
 * before each test, so the views already hold slices to move. Slice positions are read as one
 * array in the order of the view names, and a test compares a copy from before an action with a
 * fresh one after it.
 */
#include "WindowTestSupport.h"

#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/overlay/MprGuideOverlay.h"

#include <QSpinBox>
#include <QToolButton>

namespace velk::test {
namespace {

// The order matters: slice positions and the header's spin boxes are indexed by it, so 1 is
// coronal and 2 is sagittal.
constexpr const char* kViews[] = {"Axial", "Coronal", "Sagittal"};

// The MPR lines, MPR rotate and overlay switches of the phantom study open in MPR.
class GuideTogglesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // study would be opened in a test already marked as skipped.
        if (IsSkipped()) return;
        OpenStudyAAndWait();
    }
    // findChild gives null when there is no such child, so the window must already have its rail,
    // and likewise its header below.
    const ToolRailControls& Rail() const { return window_->findChild<ToolRail*>()->controls(); }
    StudyControlsGroup& Controls() const {
        return *window_->findChild<HeaderBar*>()->studyControls();
    }
    QString ViewState() const { return Controls().orientationBadge()->text(); }
    const GuideOverlayModel& ModelOf(const char* view) const {
        // Searches all descendants of the view and takes the first overlay. Having none is an
        // exception, which fails the test with a message, since there is no model to return a
        // reference to.
        for (QWidget* child : View(view).findChildren<QWidget*>()) {
            if (auto* overlay = dynamic_cast<MprGuideOverlay*>(child)) return overlay->model();
        }
        throw std::logic_error("the view has no guide overlay");
    }
    // Takes a plain function pointer, so only lambdas without captures can be passed.
    void ExpectEveryView(bool (*shows)(const GuideOverlayModel&), bool expected) const {
        for (const char* view : kViews) EXPECT_EQ(shows(ModelOf(view)), expected) << view;
    }
    void Press(Qt::Key key) { QTest::keyClick(window_.get(), key); }
    std::array<int, 3> SlicePositions() const {
        std::array<int, 3> positions{};
        for (std::size_t i = 0; i < positions.size(); ++i) {
            positions[i] = View(kViews[i]).sliceNavigationController().stepper().pos();
        }
        return positions;
    }
};

TEST_F(GuideTogglesTest, XAndTheMprLinesButtonHideAndShowTheGuidesAndShowingCentresThem) {
    const auto guides = [](const GuideOverlayModel& model) { return model.guidesShown; };
    // Home comes first, so that the positions saved next are the ones the guides should return to.
    Press(Qt::Key_Home);
    const std::array<int, 3> centred = SlicePositions();
    Press(Qt::Key_X);
    ExpectEveryView(guides, false);
    EXPECT_FALSE(Rail().mprLines->isChecked());
    EXPECT_FALSE(Controls().crosshairButton()->isChecked());
    EXPECT_EQ(ViewState(), QStringLiteral("Crosshair disabled"));
    EXPECT_EQ(Status(), QStringLiteral("MPR crosshair disabled"));

    // Lines switched on again come back at the centre of the data, from wherever it was moved.
    QTest::keyClick(window_.get(), Qt::Key_PageUp);
    // If the slices had not moved, the comparison with the centred positions at the end would
    // prove nothing.
    ASSERT_NE(SlicePositions(), centred);
    Press(Qt::Key_X);
    ExpectEveryView(guides, true);
    EXPECT_TRUE(Rail().mprLines->isChecked());
    EXPECT_EQ(Status(), QStringLiteral("MPR crosshair enabled"));
    EXPECT_EQ(ViewState(), QStringLiteral("Crosshair enabled"));
    EXPECT_EQ(SlicePositions(), centred);

    // The same switch from the rail; the header's button has to follow although it was not
    // clicked.
    Rail().mprLines->click();
    ExpectEveryView(guides, false);
    EXPECT_FALSE(Controls().crosshairButton()->isChecked());
}

TEST_F(GuideTogglesTest, MprRotateSelectsRotationShowsHiddenLinesAndLeavesToTheCrosshairTool) {
    // Sets up both things rotation has to change: the lines are hidden and another tool is
    // selected.
    Press(Qt::Key_X);
    Press(Qt::Key_Z);
    Rail().mprRotate->click();
    EXPECT_TRUE(Rail().mprRotate->isChecked());
    EXPECT_FALSE(Rail().zoom->isChecked());
    EXPECT_TRUE(Rail().mprLines->isChecked()) << "rotation shows the hidden lines again";
    EXPECT_TRUE(ModelOf("Axial").guidesShown);
    EXPECT_EQ(ViewState(), QStringLiteral("Rotation mode enabled"));
    EXPECT_EQ(Status(), QStringLiteral("MPR rotation mode enabled"));

    // A second click on the checked button leaves rotation. Zoom was in use before it and must not
    // come back.
    Rail().mprRotate->click();
    EXPECT_FALSE(Rail().mprRotate->isChecked());
    EXPECT_FALSE(Rail().zoom->isChecked()) << "leaving rotation goes to the crosshair, not back";
    EXPECT_EQ(ViewState(), QStringLiteral("Crosshair mode enabled"));
    EXPECT_EQ(Status(), QStringLiteral("MPR crosshair mode enabled"));
}

TEST_F(GuideTogglesTest, HHidesTheCornerTextsLettersAndScaleBarAndShowsThemAgain) {
    const auto annotations = [](const GuideOverlayModel& model) { return model.annotationsShown; };
    // The starting state is checked too, so that the first H is known to hide and not to show.
    ExpectEveryView(annotations, true);
    Press(Qt::Key_H);
    ExpectEveryView(annotations, false);
    EXPECT_TRUE(ModelOf("Axial").guidesShown) << "H leaves the guide lines alone";
    EXPECT_EQ(Status(), QStringLiteral("Overlays hidden"));
    SaveArtifact(*window_, "overlays-hidden");
    Press(Qt::Key_H);
    ExpectEveryView(annotations, true);
    EXPECT_EQ(Status(), QStringLiteral("Overlays shown"));
}

TEST_F(GuideTogglesTest, TheRailsSliceSteppersAndTheHeadersSpinBoxesMoveTheirPlane) {
    // D makes the coronal plane the active one, which is the plane the rail's steppers move.
    QTest::keyClick(window_.get(), Qt::Key_D);
    const std::array<int, 3> before = SlicePositions();
    // Two steps on and one back leave a net step of one: from slice 40 by way of 41 and 42 to 41.
    // This exercises both buttons with one comparison.
    Rail().next->click();
    Rail().next->click();
    Rail().previous->click();
    EXPECT_EQ(SlicePositions()[1], before[1] + 1) << "the active plane, coronal, one slice on";
    EXPECT_EQ(SlicePositions()[0], before[0]);

    QSpinBox* sagittal = Controls().sliceSpinBoxes()[2];
    sagittal->setValue(5);
    EXPECT_EQ(SlicePositions()[2], 4) << "the spin box counts from 1";
    // The coronal slice keeps its earlier step, so the sagittal spin box moved its own plane only.
    EXPECT_EQ(SlicePositions()[1], before[1] + 1);
}

}  // namespace
}  // namespace velk::test
