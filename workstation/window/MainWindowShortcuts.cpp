#include "workstation/window/MainWindow.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/viewports/ViewportSet.h"
#include "workstation/window/KeyboardShortcuts.h"

#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace velk {

void MainWindow::installShortcuts() {
    for (const ShortcutBinding& binding : KeyboardShortcutTable()) {
        std::function<void()> handler = shortcutHandler(binding);
        if (!handler) continue;
        auto* shortcut = new QShortcut(binding.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(handler));
    }
}

// The member a key runs; none while the window has no such action yet, so that key stays free.
std::function<void()> MainWindow::shortcutHandler(const ShortcutBinding& binding) {
    const int argument = binding.argument;
    const ToolRailControls& rail = toolRail_->controls();
    switch (binding.action) {
        case ShortcutAction::StepSlice:
            return [this, argument] { stepActivePlaneSlice(argument); };
        case ShortcutAction::SetActivePlane:
            return [this, argument] { setActivePlane(static_cast<MprPlane>(argument)); };
        case ShortcutAction::SelectTool:
            return [this, argument] { setToolMode(static_cast<ToolMode>(argument)); };
        // A disabled button ignores the click, which is what keeps these keys to their mode.
        case ShortcutAction::ClickThickSlab:
            return [button = rail.thickSlab] { button->click(); };
        case ShortcutAction::ClickInvert:
            return [button = rail.invert] { button->click(); };
        case ShortcutAction::StepSlabThickness:
            return [this, argument] { stepSlabThickness(argument); };
        case ShortcutAction::FitViewsToData:
            return [this] { fitViewsToData(); };
        case ShortcutAction::ResetViews:
            return [this] { resetViews(); };
        case ShortcutAction::CentreCrosshair:
            return [this] { centreCrosshair(); };
        case ShortcutAction::ApplyWindowPreset:
            return [this, argument] { applyWindowPreset(argument); };
        case ShortcutAction::ToggleMaximisedViewport:
            return [this] { toggleMaximisedViewport(mpr_.activePlane()); };
        case ShortcutAction::SetLayout:
            return [this, argument] { setLayout(static_cast<ViewportLayout>(argument)); };
        case ShortcutAction::ShowKeyboardShortcuts:
            return [this] { showKeyboardShortcuts(); };
        case ShortcutAction::ClickMprLines:
            return [button = rail.mprLines] { button->click(); };
        case ShortcutAction::ToggleOverlays:
            return [this] { toggleOverlays(); };
        case ShortcutAction::CancelMeasurementDraft:
        case ShortcutAction::DeleteMeasurement:
        case ShortcutAction::CaptureKeyImage:
        case ShortcutAction::ShowFindingsDialog:
            return {};
    }
    return {};
}

void MainWindow::stepActivePlaneSlice(int delta) {
    if (viewing_.viewMode != ViewMode::Mpr) return;
    img::Stepper& stepper =
        viewports_->view(mpr_.activePlane()).sliceNavigationController().stepper();
    stepper.setPos(stepper.pos() + delta);
}

void MainWindow::connectSliceSteppers() {
    const ToolRailControls& rail = toolRail_->controls();
    const StudyControlsGroup& group = *headerBar_->studyControls();
    for (const auto& [button, delta] :
         {std::pair<QAbstractButton*, int>{group.previousButton(), -1},
          {group.nextButton(), +1},
          {rail.previous, -1},
          {rail.next, +1}}) {
        connect(button, &QAbstractButton::clicked, this,
                [this, delta = delta] { stepActivePlaneSlice(delta); });
    }
    for (const MprPlane plane : kMprPlanes) {
        connect(group.sliceSpinBoxes()[MprPlaneIndex(plane)], &QSpinBox::valueChanged, this,
                [this, plane](int value) { onSliceSpinBoxChanged(plane, value); });
    }
}

void MainWindow::onSliceSpinBoxChanged(MprPlane plane, int value) {
    if (viewing_.viewMode != ViewMode::Mpr) return;
    img::Stepper& stepper = viewports_->view(plane).sliceNavigationController().stepper();
    stepper.setPos(std::max(value - 1, 0));
}

void MainWindow::showKeyboardShortcuts() {
    QMessageBox box(this);
    box.setWindowTitle(QString::fromUtf8(kKeyboardShortcutsTitle));
    box.setTextFormat(Qt::RichText);
    box.setText(KeyboardShortcutsHelpText());
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace velk
