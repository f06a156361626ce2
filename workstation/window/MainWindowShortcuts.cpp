/*
 * Turns the table of key bindings into live shortcuts on the window. installShortcuts asks
 * shortcutHandler for a function per binding and connects the ones that are not empty. The
 * handlers go through the same methods and buttons as the mouse does, so keys and clicks share
 * their rules.
 */
#include "workstation/window/MainWindow.h"

#include "viewer/chrome/ToolRail.h"
#include "viewer/display/DisplayController.h"
#include "viewer/display/ThickSlabController.h"
#include "viewer/mpr/MprWorkspaceController.h"
#include "workstation/window/KeyboardShortcuts.h"

#include <QMessageBox>
#include <QShortcut>
#include <QToolButton>

namespace velk {

void MainWindow::installShortcuts() {
    for (const ShortcutBinding& binding : KeyboardShortcutTable()) {
        std::function<void()> handler = shortcutHandler(binding);
        // An empty std::function tests false; connecting it would throw std::bad_function_call on
        // the first key press.
        if (!handler) continue;
        // The window is the parent, so it deletes the shortcut.
        auto* shortcut = new QShortcut(binding.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(handler));
    }
}

// What a key runs; nothing while the window has no such action yet, so that key stays free.
std::function<void()> MainWindow::shortcutHandler(const ShortcutBinding& binding) {
    // Copied out so that the handlers own the number and do not depend on the binding after this
    // call.
    const int argument = binding.argument;
    // The rail is dereferenced for every binding, whatever its action, so it must exist before
    // installShortcuts runs.
    const ToolRailControls& rail = toolRail_->controls();
    switch (binding.action) {
        case ShortcutAction::StepSlice:
            return [this, argument] { mprWorkspace_->stepActivePlaneSlice(argument); };
        case ShortcutAction::SetActivePlane:
            // The argument is cast without a range check, here and for tools and layouts: the
            // table has to hold valid enum values.
            return [this, argument] { setActivePlane(static_cast<MprPlane>(argument)); };
        case ShortcutAction::SelectTool:
            return [this, argument] { setToolMode(static_cast<ToolMode>(argument)); };
        // A disabled button ignores the click, which is what keeps these keys to their mode.
        case ShortcutAction::ClickThickSlab:
            return [button = rail.thickSlab] { button->click(); };
        case ShortcutAction::ClickInvert:
            return [button = rail.invert] { button->click(); };
        case ShortcutAction::StepSlabThickness:
            return [this, argument] { thickSlab_->stepSlabThickness(argument); };
        case ShortcutAction::FitViewsToData:
            return [this] { display_->fitViewsToData(); };
        case ShortcutAction::ResetViews:
            return [this] { display_->resetViews(); };
        case ShortcutAction::CentreCrosshair:
            return [this] { mprWorkspace_->centreCrosshair(); };
        case ShortcutAction::ApplyWindowPreset:
            return [this, argument] { display_->applyWindowPreset(argument); };
        case ShortcutAction::ToggleMaximisedViewport:
            // The active plane is read at each key press, not when the shortcut is installed.
            return [this] { toggleMaximisedViewport(mpr_.activePlane()); };
        case ShortcutAction::SetLayout:
            return [this, argument] { setLayout(static_cast<ViewportLayout>(argument)); };
        case ShortcutAction::ShowKeyboardShortcuts:
            return [this] { showKeyboardShortcuts(); };
        case ShortcutAction::ClickMprLines:
            return [button = rail.mprLines] { button->click(); };
        case ShortcutAction::ToggleOverlays:
            return [this] { mprWorkspace_->toggleOverlays(); };
        case ShortcutAction::CancelMeasurementDraft:
        case ShortcutAction::DeleteMeasurement:
        case ShortcutAction::CaptureKeyImage:
        case ShortcutAction::ShowFindingsDialog:
            return {};
    }
    return {};
}

void MainWindow::showKeyboardShortcuts() {
    QMessageBox box(this);
    box.setWindowTitle(QString::fromUtf8(kKeyboardShortcutsTitle));
    // Set explicitly, so Qt takes the help text as rich text and does not guess its format.
    box.setTextFormat(Qt::RichText);
    box.setText(KeyboardShortcutsHelpText());
    box.setStandardButtons(QMessageBox::Ok);
    // exec() blocks until the box is closed, which is why it can live on the stack.
    box.exec();
}

}  // namespace velk
