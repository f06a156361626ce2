#include "MprWindowTest.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/overlay/GuideGeometry.h"

#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>

namespace velk::test {
namespace {

class SlabDragTest : public MprWindowTest {
protected:
    const ToolRailControls& Rail() const { return window_->findChild<ToolRail*>()->controls(); }
    QString ViewStateLabel() const {
        return window_->findChild<StudyControlsGroup*>()->orientationBadge()->text();
    }
    // Drags the coronal guide's slab handle in the axial view outwards by pixels.
    void DragSlabHandle(double pixels) {
        const GuideOverlayModel& model = ModelOf("Axial");
        const QPointF handle = GuideHandlePosition(model, OverlayOf("Axial").size(),
                                                   GuideHoverAxis::GuideA, model.guideAxisA, 1.0);
        const QPointF outwards(-model.guideAxisA.y(), model.guideAxisA.x());
        Drag("Axial", handle, {handle + pixels / 2 * outwards, handle + pixels * outwards});
    }
};

// A slab handle drag that switches the slab on shows it in the rail and the header at once,
// so that the next M switches it off again instead of seeming to do nothing.
TEST_F(SlabDragTest, ADragThatSwitchesTheSlabOnShowsItInTheControls) {
    window_->setToolMode(ToolMode::Rotate);
    Settle();
    ASSERT_FALSE(Rail().thickSlab->isChecked());

    DragSlabHandle(14);
    EXPECT_TRUE(Rail().thickSlab->isChecked());
    EXPECT_TRUE(Rail().slabMethod->isEnabled());
    EXPECT_TRUE(Rail().slabThickness->isEnabled());
    const int count = Rail().slabThickness->value();
    EXPECT_GE(count, 3);
    EXPECT_EQ(ViewStateLabel(), QStringLiteral("Thick slab: %1 slices").arg(count));
    SaveArtifact(*window_, "slab-drag-on");

    QTest::keyClick(window_.get(), Qt::Key_M);
    Settle();
    EXPECT_FALSE(Rail().thickSlab->isChecked());
    EXPECT_FALSE(Rail().slabMethod->isEnabled());
    EXPECT_FALSE(Rail().slabThickness->isEnabled());
    EXPECT_EQ(ViewStateLabel(), QStringLiteral("Single slice"));
    EXPECT_EQ(Status(), QStringLiteral("MPR thick slab disabled"));
}

}  // namespace
}  // namespace velk::test
