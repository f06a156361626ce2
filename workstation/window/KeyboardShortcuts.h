#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

namespace velk {

// What a window-wide key does. The window binds each to its member of the same name.
enum class ShortcutAction {
    StepSlice,       // the active plane's slice stepper moves by the argument (MPR only)
    SetActivePlane,  // argument: the MprPlane
    SelectTool,      // argument: the ToolMode
    CancelMeasurementDraft,
    DeleteMeasurement,
    ClickThickSlab,     // a click on the tool rail's "Thick slab" button
    StepSlabThickness,  // argument: +1 or -1
    FitViewsToData,
    ResetViews,
    ClickInvert,  // a click on the tool rail's "Invert" button
    ToggleOverlays,
    ClickMprLines,  // a click on the tool rail's "MPR lines" button
    CentreCrosshair,
    ApplyWindowPreset,  // argument: the preset's key 1..9
    ToggleMaximisedViewport,
    SetLayout,  // argument: the ViewportLayout
    CaptureKeyImage,
    ShowFindingsDialog,
    ShowKeyboardShortcuts,
};

struct ShortcutBinding {
    QKeySequence keys;
    ShortcutAction action;
    int argument = 0;
};

// The window's shortcuts in the order they are installed (the ones the constructor makes
// itself, open, close, full screen and diagnostics, are not among them).
std::span<const ShortcutBinding> KeyboardShortcutTable();
// The action's member name, for logs and tests.
QString ShortcutActionName(ShortcutAction action);

// The help sheet: an HTML table of the keys.
QString KeyboardShortcutsHelpText();
inline constexpr const char* kKeyboardShortcutsTitle = "Keyboard shortcuts";

}  // namespace velk
