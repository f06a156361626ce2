#include "WindowTestSupport.h"

#include "imaging/views/LevelWindowSlider.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/display/WindowPresets.h"

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

namespace velk::test {
namespace {

// The spin boxes and combo boxes beside the views, with the thick slab on so that the rail's
// two are usable, and the window active, so that keys and clicks reach it as a person's do.
class ControlFocusTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        window_->resize(1600, 1000);
        OpenStudyAAndWait();
        QTest::mouseClick(Rail().thickSlab, Qt::LeftButton);
        Settle();
        ASSERT_TRUE(Rail().slabThickness->isEnabled());
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    const ToolRailControls& Rail() const { return window_->findChild<ToolRail*>()->controls(); }
    VolumePanel& Panel() const { return *window_->findChild<VolumePanel*>(); }
    double ShownWindowWidth() const {
        return window_->findChild<img::LevelWindowSlider*>()
            ->levelWindowManager()
            .levelWindow()
            .value_or(img::LevelWindow())
            .window();
    }
    // The key where the window system hands it in: to whatever has the focus.
    void Press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window_.get(), key);
        Settle();
    }
    // A notch of a mouse wheel over the control, as the window system hands it in.
    void WheelOver(QWidget& control, int units) {
        const QPoint at = control.mapTo(window_.get(), control.rect().center());
        QWindowSystemInterface::handleWheelEvent(
            window_->windowHandle(), at, window_->mapToGlobal(at), QPoint(), QPoint(0, units));
        QWindowSystemInterface::flushWindowSystemEvents();
        Settle();
    }
    static QString Shown(QWidget& control) {
        if (auto* spinBox = qobject_cast<QSpinBox*>(&control)) return spinBox->text();
        return static_cast<QComboBox&>(control).currentText();
    }
};

TEST_F(ControlFocusTest, AWheelPassingOverTheControlsChangesNothingAndTakesNoFocus) {
    const std::pair<const char*, QWidget*> controls[] = {
        {"slab thickness", Rail().slabThickness},
        {"slab method", Rail().slabMethod},
        {"3D preset", Panel().presetCombo()},
        {"3D blend", Panel().blendCombo()},
    };
    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        window_->findChild<QScrollArea*>()->ensureWidgetVisible(control);
        Settle();
        ASSERT_TRUE(control->isEnabled());
        const QPoint at = control->mapTo(window_.get(), control->rect().center());
        QWidget* under = window_->childAt(at);
        ASSERT_TRUE(under == control || control->isAncestorOf(under)) << "the control is hidden";
        const QString before = Shown(*control);
        WheelOver(*control, -120);
        EXPECT_EQ(Shown(*control), before);
        EXPECT_FALSE(control->hasFocus());
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
    }
    EXPECT_EQ(Rail().slabThickness->value(), 5);
}

TEST_F(ControlFocusTest, AClickedSlabArrowChangesTheSlabAndTheNumberKeysStillPickPresets) {
    QSpinBox& thickness = *Rail().slabThickness;
    // The up arrow at the box's top right corner.
    QTest::mouseClick(&thickness, Qt::LeftButton, {}, QPoint(thickness.width() - 5, 5));
    Settle();
    EXPECT_EQ(thickness.value(), 7);
    EXPECT_FALSE(thickness.hasFocus());
    SaveArtifact(*window_, "focus-after-slab-arrow");

    Press(Qt::Key_1);
    EXPECT_EQ(thickness.value(), 7);
    EXPECT_DOUBLE_EQ(ShownWindowWidth(), WindowPresetTable()[0].width);
    EXPECT_EQ(Status(), WindowPresetStatusText(WindowPresetTable()[0]));
}

TEST_F(ControlFocusTest, ATypedSlabTakesItsDigitsAndEnterHandsTheKeysBack) {
    QSpinBox& thickness = *Rail().slabThickness;
    // A click into the number, not on its arrows, keeps the box for typing.
    QTest::mouseClick(thickness.findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(8, 13));
    Settle();
    ASSERT_TRUE(thickness.hasFocus());
    thickness.selectAll();
    Press(Qt::Key_1);
    Press(Qt::Key_1);
    EXPECT_EQ(thickness.text(), QStringLiteral("11 slices"));
    Press(Qt::Key_Return);
    EXPECT_FALSE(thickness.hasFocus());
    EXPECT_EQ(thickness.value(), 11);

    Press(Qt::Key_2);
    EXPECT_EQ(thickness.value(), 11);
    EXPECT_DOUBLE_EQ(ShownWindowWidth(), WindowPresetTable()[1].width);
}

TEST_F(ControlFocusTest, AChoiceFromAComboListHandsTheKeysBack) {
    for (QComboBox* combo : {Rail().slabMethod, Panel().blendCombo()}) {
        SCOPED_TRACE(combo->toolTip().toStdString());
        window_->findChild<QScrollArea*>()->ensureWidgetVisible(combo);
        Settle();
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView& list = *combo->view();
        ASSERT_TRUE(WaitFor([&] { return list.isVisible(); }));
        // The second item, chosen in the open list.
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !list.isVisible(); }));
        Settle();
        EXPECT_EQ(combo->currentIndex(), 1);
        EXPECT_FALSE(combo->hasFocus());
        // The offscreen platform leaves the closed list the active window; a window system
        // hands the activation back to the main window.
        QApplication::setActiveWindow(window_.get());
        EXPECT_FALSE(combo->hasFocus());

        Press(Qt::Key_3);
        EXPECT_DOUBLE_EQ(ShownWindowWidth(), WindowPresetTable()[2].width);
        Press(Qt::Key_4);
        EXPECT_DOUBLE_EQ(ShownWindowWidth(), WindowPresetTable()[3].width);
    }
}

}  // namespace
}  // namespace velk::test
