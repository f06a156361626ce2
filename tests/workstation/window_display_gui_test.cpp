#include "WindowTestSupport.h"

#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/SliceRenderer.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/display/WindowPresets.h"
#include "workstation/window/KeyboardShortcuts.h"

#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>

namespace velk::test {
namespace {

class DisplayTest : public WindowTest {
protected:
    // Sends only the first combination of the sequence, which must not be empty; a sequence of
    // several strokes would be cut short.
    void Press(const QKeySequence& keys) {
        const QKeyCombination combination = keys[0];
        QTest::keyClick(window_.get(), combination.key(), combination.keyboardModifiers());
    }
    const ToolRailControls& Rail() const { return window_->findChild<ToolRail*>()->controls(); }
    // Falls back to a default level window when the manager holds none, so a missing one shows up
    // as wrong numbers in a comparison.
    img::LevelWindow LevelWindow() const {
        return window_->findChild<img::LevelWindowSlider*>()
            ->levelWindowManager()
            .levelWindow()
            .value_or(img::LevelWindow());
    }
    img::SliceRenderer& Renderer(const char* name) const {
        return View(name).renderWindow()->renderer();
    }
    // Reads the slab mode from the plane node of the renderer. The fallback of -1 differs from 0,
    // the value expected for a slab that is off, so a missing property cannot pass as "off".
    int SlabMethod(const char* name) const {
        return Renderer(name).currentWorldPlaneGeometryNode()->get<int>(
            img::SliceRenderer::kThickSlices, -1);
    }
    // Counts the slices on one side of the middle one: n here means 2n + 1 in the spin box, so 2
    // stands for 5 slices.
    int SlabHalfSlices(const char* name) const {
        return Renderer(name).currentWorldPlaneGeometryNode()->get<int>(
            img::SliceRenderer::kThickSlicesNum, -1);
    }
    int SlicePos(const char* name) const {
        return View(name).sliceNavigationController().stepper().pos();
    }
};

// The order matters: the paint test below indexes this array with MprPlaneIndex.
constexpr const char* kViews[] = {"Axial", "Coronal", "Sagittal"};

TEST_F(DisplayTest, TheCbctOpensWithTheCtWindowAndEachPresetKeySetsItsWindowAndStatus) {
    OpenStudyAAndWait();
    EXPECT_DOUBLE_EQ(LevelWindow().window(), 400.0);
    EXPECT_DOUBLE_EQ(LevelWindow().level(), 40.0);
    for (const WindowPreset& preset : WindowPresetTable()) {
        // The key follows from the position in the table: the first preset is on key 1, the second
        // on key 2. The loop must therefore use references into the table, as a copy would have
        // another address.
        const int key = static_cast<int>(&preset - WindowPresetTable().data()) + 1;
        SCOPED_TRACE(testing::Message() << "key " << key);
        QTest::keyClick(window_.get(), static_cast<Qt::Key>(Qt::Key_0 + key));
        EXPECT_DOUBLE_EQ(LevelWindow().window(), preset.width);
        EXPECT_DOUBLE_EQ(LevelWindow().level(), preset.level);
        EXPECT_EQ(Status(), WindowPresetStatusText(preset));
        if (key == 1) {
            Settle();
            SaveArtifact(*window_, "preset-bone");
        }
    }
    // Still the text of the last preset in the table, since the loop ended there.
    EXPECT_EQ(Status(), QStringLiteral("Full range \u2014 W: 4000  L: 1000"));
    QTest::keyClick(window_.get(), Qt::Key_5);
    EXPECT_EQ(Status(), QStringLiteral("Lung \u2014 W: 1500  L: -600"));
    // Key 0 belongs to no preset, so the status must keep the Lung text from key 5.
    QTest::keyClick(window_.get(), Qt::Key_0);
    EXPECT_EQ(Status(), QStringLiteral("Lung \u2014 W: 1500  L: -600"));
}

TEST_F(DisplayTest, MTogglesTheSlabAndEveryViewShowsTheProjection) {
    OpenStudyAAndWait();
    // Pictures from before the slab, used twice: they must differ while it is on and match exactly
    // once it is off again.
    std::vector<QImage> single;
    for (const char* name : kViews) single.push_back(View(name).grab().toImage());
    // Keys reach the window wherever the focus is.
    View("Coronal").setFocus();

    QTest::keyClick(window_.get(), Qt::Key_M);
    EXPECT_TRUE(Rail().thickSlab->isChecked());
    EXPECT_TRUE(Rail().slabMethod->isEnabled());
    EXPECT_TRUE(Rail().slabThickness->isEnabled());
    // The slab starts with 5 slices, which the views hold as 2 on each side of the middle one.
    EXPECT_EQ(Rail().slabThickness->value(), 5);
    EXPECT_EQ(Status(), QStringLiteral("MPR thick slab enabled (5 slices on Axial)"));
    Settle();
    SaveArtifact(*window_, "slab-mip");
    for (std::size_t i = 0; i < std::size(kViews); ++i) {
        SCOPED_TRACE(kViews[i]);
        EXPECT_EQ(SlabMethod(kViews[i]), 1);
        EXPECT_EQ(SlabHalfSlices(kViews[i]), 2);
        // The property alone does not prove that anything was drawn, so the picture has to change
        // as well.
        EXPECT_NE(View(kViews[i]).grab().toImage(), single[i]) << "the view shows one slice";
    }

    // The entry is found by its text, so the test does not depend on its position; the mode then
    // changes in all three views while the slab stays on.
    Rail().slabMethod->setCurrentIndex(Rail().slabMethod->findText(QStringLiteral("MinIP")));
    for (const char* name : kViews) EXPECT_EQ(SlabMethod(name), 4) << name;

    QTest::keyClick(window_.get(), Qt::Key_M);
    EXPECT_FALSE(Rail().thickSlab->isChecked());
    EXPECT_FALSE(Rail().slabThickness->isEnabled());
    EXPECT_EQ(Status(), QStringLiteral("MPR thick slab disabled"));
    Settle();
    for (std::size_t i = 0; i < std::size(kViews); ++i) {
        EXPECT_EQ(SlabMethod(kViews[i]), 0) << kViews[i];
        // Switching off must bring back the same pixels, with no trace of the projection left.
        EXPECT_EQ(View(kViews[i]).grab().toImage(), single[i]) << kViews[i];
    }
}

TEST_F(DisplayTest, PlusAndMinusChangeTheThicknessOfTheActivePlaneOnly) {
    OpenStudyAAndWait();
    QTest::keyClick(window_.get(), Qt::Key_D);  // coronal
    // The slab is still off here, so this press both switches it on and widens the coronal one
    // from 5 to 7 slices, 3 on each side. The other two views keep their 2.
    QTest::keyClick(window_.get(), Qt::Key_Plus);
    EXPECT_TRUE(Rail().thickSlab->isChecked()) << "+ switches the slab on";
    EXPECT_EQ(Rail().slabThickness->value(), 7);
    EXPECT_EQ(SlabHalfSlices("Coronal"), 3);
    EXPECT_EQ(SlabHalfSlices("Axial"), 2);
    EXPECT_EQ(SlabHalfSlices("Sagittal"), 2);
    // The equals key works like plus and takes coronal to 4 on each side, 9 slices.
    QTest::keyClick(window_.get(), Qt::Key_Equal);
    EXPECT_EQ(SlabHalfSlices("Coronal"), 4);
    // Three steps down lead from 4 to 1 on each side, so the spin box shows 2 * 1 + 1 = 3.
    for (int i = 0; i < 3; ++i) QTest::keyClick(window_.get(), Qt::Key_Minus);
    EXPECT_EQ(SlabHalfSlices("Coronal"), 1);
    EXPECT_EQ(Rail().slabThickness->value(), 3);
    EXPECT_EQ(SlabHalfSlices("Axial"), 2);
    Settle();
    SaveArtifact(*window_, "slab-coronal-3");

    // The spin box works on the active plane as well, and makes the count odd.
    QTest::keyClick(window_.get(), Qt::Key_S);
    // A slab has a middle slice and equal sides, so an even count does not fit: 8 becomes 9, which
    // is 4 on each side. Coronal keeps the 1 it had.
    Rail().slabThickness->setValue(8);
    EXPECT_EQ(Rail().slabThickness->value(), 9);
    EXPECT_EQ(SlabHalfSlices("Sagittal"), 4);
    EXPECT_EQ(SlabHalfSlices("Coronal"), 1);
}

// Notes the order in which the three views' pictures are painted.
class PicturePaintOrder : public QObject {
public:
    // Watches the given objects for as long as it lives. They must outlive it, because the
    // destructor takes the filter off each of them again.
    explicit PicturePaintOrder(const std::vector<QObject*>& pictures) : pictures_(pictures) {
        for (QObject* picture : pictures_) picture->installEventFilter(this);
    }
    ~PicturePaintOrder() override {
        for (QObject* picture : pictures_) picture->removeEventFilter(this);
    }
    std::vector<std::string> painted;

protected:
    // Only takes notes: returning false passes the event on, so the picture is still painted as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted.push_back(watched->objectName().toStdString());
        return false;
    }

private:
    std::vector<QObject*> pictures_;
};

TEST_F(DisplayTest, ASlabChangePaintsTheActiveViewLastAfterTheOthersBands) {
    OpenStudyAAndWait();
    QTest::keyClick(window_.get(), Qt::Key_M);
    Settle();
    std::vector<QObject*> pictures;
    for (const char* name : kViews) pictures.push_back(View(name).renderWindow());
    // Each plane takes its turn as the active one, so the view expected last differs from round to
    // round and a fixed paint order would fail.
    for (const MprPlane plane : kMprPlanes) {
        const char* active = kViews[MprPlaneIndex(plane)];
        SCOPED_TRACE(active);
        window_->setActivePlane(plane);
        // The paints caused by the change of plane must be over before the recorder is installed,
        // or they would be counted with those of the slab.
        Settle();
        PicturePaintOrder order(pictures);
        // An even step keeps the count odd, so the spin box does not correct it: 5 becomes 11.
        Rail().slabThickness->setValue(Rail().slabThickness->value() + 6);
        Settle();
        // The active view shows its new slab; the others repaint the strips under its band.
        ASSERT_EQ(order.painted.size(), 3u);
        EXPECT_EQ(order.painted.back(), active);
    }
}

TEST_F(DisplayTest, EveryKeyOfTheShortcutTableDoesItsAction) {
    OpenStudyAAndWait();
    // Each round prepares the state its action needs, stores a check, presses the keys and then
    // runs the check. Rows share one window, so what an earlier row changed is still there.
    for (const ShortcutBinding& binding : KeyboardShortcutTable()) {
        SCOPED_TRACE(testing::Message() << binding.keys.toString().toStdString() << " "
                                        << ShortcutActionName(binding.action).toStdString());
        const int argument = binding.argument;
        // The checks capture by value because locals such as before end with their case, while the
        // check runs only after the switch.
        std::function<void()> check;
        switch (binding.action) {
            case ShortcutAction::StepSlice: {
                // Makes axial the active plane, so that the step lands in the view whose position
                // is read.
                QTest::keyClick(window_.get(), Qt::Key_A);
                const int before = SlicePos("Axial");
                check = [=, this] { EXPECT_EQ(SlicePos("Axial"), before + argument); };
                break;
            }
            case ShortcutAction::SetActivePlane:
                check = [=, this] { EXPECT_TRUE(Rail().planes[argument]->isChecked()); };
                break;
            case ShortcutAction::SelectTool:
                check = [=, this] {
                    const std::pair<QToolButton*, ToolMode> buttons[] = {
                        {Rail().windowLevel, ToolMode::WindowLevel},
                        {Rail().mprRotate, ToolMode::Rotate},
                        {Rail().pan, ToolMode::Pan},
                        {Rail().zoom, ToolMode::Zoom},
                        {Rail().length, ToolMode::Length},
                        {Rail().angle, ToolMode::Angle},
                        {Rail().probe, ToolMode::Probe},
                        {Rail().boxRoi, ToolMode::RectangleRoi},
                        {Rail().ovalRoi, ToolMode::EllipseRoi}};
                    for (const auto& [button, mode] : buttons) {
                        // Looks at all nine buttons: the chosen tool must be checked and the
                        // others must not.
                        EXPECT_EQ(button->isChecked(), static_cast<int>(mode) == argument)
                            << button->toolTip().toStdString();
                    }
                };
                break;
            case ShortcutAction::ClickThickSlab: {
                // Compared with the state just before the press, as earlier rows may have left the
                // slab on or off.
                const bool before = Rail().thickSlab->isChecked();
                check = [=, this] { EXPECT_NE(Rail().thickSlab->isChecked(), before); };
                break;
            }
            case ShortcutAction::StepSlabThickness: {
                QTest::keyClick(window_.get(), Qt::Key_A);
                const int before = SlabHalfSlices("Axial");
                // The argument counts slices on each side, so +1 takes a slab of 5 slices to 7.
                check = [=, this] { EXPECT_EQ(SlabHalfSlices("Axial"), before + argument); };
                break;
            }
            case ShortcutAction::ClickInvert:
                check = [this] { EXPECT_FALSE(Rail().invert->isChecked()) << "MPR has no invert"; };
                break;
            case ShortcutAction::CentreCrosshair: {
                // Takes the present position as the middle, which needs earlier rows to have left
                // the coronal slice where the study opened. Page Up then moves it by 10, so that
                // centring has something to undo.
                const int middle = SlicePos("Coronal");
                QTest::keyClick(window_.get(), Qt::Key_D);
                QTest::keyClick(window_.get(), Qt::Key_PageUp);
                ASSERT_EQ(SlicePos("Coronal"), middle + 10);
                check = [=, this] { EXPECT_EQ(SlicePos("Coronal"), middle); };
                break;
            }
            case ShortcutAction::ApplyWindowPreset:
                check = [=, this] {
                    EXPECT_DOUBLE_EQ(LevelWindow().window(),
                                     WindowPresetTable()[argument - 1].width);
                };
                break;
            case ShortcutAction::ToggleMaximisedViewport:
                check = [this] { EXPECT_TRUE(Status().endsWith(QStringLiteral(" maximised"))); };
                break;
            case ShortcutAction::SetLayout:
                check = [this] { EXPECT_TRUE(Status().startsWith(QStringLiteral("Layout "))); };
                break;
            case ShortcutAction::ShowKeyboardShortcuts: {
                // Armed before the keys are pressed, so that the sheet is answered when it opens;
                // the check waits for its text.
                const std::shared_ptr<QString> sheet = AnswerNextMessageBox();
                check = [sheet, this] {
                    ASSERT_TRUE(WaitFor([&] { return !sheet->isEmpty(); }));
                    // The closed sheet leaves no window active on the offscreen platform.
                    window_->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
                    EXPECT_EQ(*sheet,
                              QStringLiteral("Keyboard shortcuts|") + KeyboardShortcutsHelpText());
                };
                break;
            }
            case ShortcutAction::ToggleOverlays:
                check = [this] {
                    EXPECT_EQ(Status(), QStringLiteral("Overlays hidden"));
                    // Shows the overlays again, so that later rows start with them visible.
                    QTest::keyClick(window_.get(), Qt::Key_H);
                };
                break;
            case ShortcutAction::ClickMprLines:
                check = [this] {
                    EXPECT_FALSE(Rail().mprLines->isChecked());
                    // The second press switches the lines back on and also shows that the key
                    // toggles both ways.
                    QTest::keyClick(window_.get(), Qt::Key_X);
                    EXPECT_TRUE(Rail().mprLines->isChecked());
                };
                break;
            default:
                // Fit and reset are checked on their own; the others have no action yet.
                check = [] {};
                break;
        }
        // Pressed only after the switch, since the cases above first set up their starting state
        // and note the old values.
        Press(binding.keys);
        check();
    }
}

}  // namespace
}  // namespace velk::test
