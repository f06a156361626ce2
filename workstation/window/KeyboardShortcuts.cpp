/*
 * Builds the fixed table that ties key sequences to actions with an integer argument, and supplies
 * the actions' log names and the help sheet's HTML. The table is made on the first request and
 * then kept unchanged, so the span handed out can be held for as long as the program runs. Planes
 * and tools travel as plain ints, which the receiver casts back to the enum its action implies.
 * The help sheet is written by hand and not derived from the table, so a changed key has to be
 * changed in both.
 */
#include "workstation/window/KeyboardShortcuts.h"

#include "viewer/mpr/MprPlane.h"
#include "viewer/state/ToolModeTable.h"

#include <vector>

namespace velk {

namespace {

using A = ShortcutAction;

// A binding has one int for every kind of action, so the enum type is lost here; only the action
// beside it tells that the number is an MprPlane and not, say, a ToolMode.
int plane(MprPlane p) {
    return static_cast<int>(p);
}
int tool(ToolMode t) {
    return static_cast<int>(t);
}

// Fixed entries come first, then the digit runs made by the loops, then the last few keys. Entries
// without a third value, such as Escape, take argument 0 from the struct's default. The sequences
// must stay distinct, because Qt treats two shortcuts with the same keys in one context as
// ambiguous and does not activate either in the normal way.
std::vector<ShortcutBinding> buildTable() {
    // Left and Down both step by -1, Right and Up by +1, and the page keys by ten in the same
    // directions. Equal shares +1 with Plus because on a US keyboard they are one key, so
    // thickening the slab works there without Shift.
    std::vector<ShortcutBinding> table{
        {QKeySequence(Qt::Key_Left), A::StepSlice, -1},
        {QKeySequence(Qt::Key_Right), A::StepSlice, +1},
        {QKeySequence(Qt::Key_Down), A::StepSlice, -1},
        {QKeySequence(Qt::Key_Up), A::StepSlice, +1},
        {QKeySequence(Qt::Key_PageDown), A::StepSlice, -10},
        {QKeySequence(Qt::Key_PageUp), A::StepSlice, +10},
        {QKeySequence(Qt::Key_A), A::SetActivePlane, plane(MprPlane::Axial)},
        {QKeySequence(Qt::Key_S), A::SetActivePlane, plane(MprPlane::Sagittal)},
        {QKeySequence(Qt::Key_D), A::SetActivePlane, plane(MprPlane::Coronal)},
        {QKeySequence(Qt::Key_W), A::SelectTool, tool(ToolMode::WindowLevel)},
        {QKeySequence(Qt::Key_C), A::SelectTool, tool(ToolMode::Crosshair)},
        {QKeySequence(Qt::Key_R), A::SelectTool, tool(ToolMode::Rotate)},
        {QKeySequence(Qt::Key_P), A::SelectTool, tool(ToolMode::Pan)},
        {QKeySequence(Qt::Key_Z), A::SelectTool, tool(ToolMode::Zoom)},
        {QKeySequence(Qt::Key_L), A::SelectTool, tool(ToolMode::Length)},
        {QKeySequence(Qt::Key_G), A::SelectTool, tool(ToolMode::Angle)},
        {QKeySequence(Qt::Key_B), A::SelectTool, tool(ToolMode::Probe)},
        {QKeySequence(Qt::Key_K), A::SelectTool, tool(ToolMode::RectangleRoi)},
        {QKeySequence(Qt::Key_O), A::SelectTool, tool(ToolMode::EllipseRoi)},
        {QKeySequence(Qt::Key_Escape), A::CancelMeasurementDraft},
        {QKeySequence(Qt::Key_Delete), A::DeleteMeasurement},
        {QKeySequence(Qt::Key_M), A::ClickThickSlab},
        {QKeySequence(Qt::Key_Plus), A::StepSlabThickness, +1},
        {QKeySequence(Qt::Key_Equal), A::StepSlabThickness, +1},
        {QKeySequence(Qt::Key_Minus), A::StepSlabThickness, -1},
        {QKeySequence(Qt::Key_F), A::FitViewsToData},
        {QKeySequence(Qt::SHIFT | Qt::Key_R), A::ResetViews},
        {QKeySequence(Qt::Key_I), A::ClickInvert},
        {QKeySequence(Qt::Key_H), A::ToggleOverlays},
        {QKeySequence(Qt::Key_X), A::ClickMprLines},
        {QKeySequence(Qt::Key_Home), A::CentreCrosshair},
    };
    // Qt's digit key codes are consecutive, so n = 3 gives Key_3 with argument 3. The digit 0
    // stays unbound.
    for (int n = 1; n <= 9; ++n) {
        table.push_back({QKeySequence(Qt::Key_0 + n), A::ApplyWindowPreset, n});
    }
    table.push_back({QKeySequence(Qt::Key_Space), A::ToggleMaximisedViewport});
    // Quad, Single, SideBySide, PrimaryPlusThree.
    for (int layout = 0; layout < 4; ++layout) {
        // The layout number counts from 0 but the keys from 1: layout 0 is Ctrl+1 and layout 3 is
        // Ctrl+4. The modifier makes these different sequences from the plain digits of the window
        // presets.
        table.push_back({QKeySequence(Qt::CTRL | (Qt::Key_1 + layout)), A::SetLayout, layout});
    }
    // Ctrl+K and Ctrl+F are separate sequences from plain K (rectangle tool) and plain F (fit), so
    // both members of each pair can be bound.
    table.push_back({QKeySequence(Qt::CTRL | Qt::Key_K), A::CaptureKeyImage});
    table.push_back({QKeySequence(Qt::CTRL | Qt::Key_F), A::ShowFindingsDialog});
    table.push_back({QKeySequence(Qt::Key_Question), A::ShowKeyboardShortcuts});
    table.push_back({QKeySequence(Qt::Key_F1), A::ShowKeyboardShortcuts});
    return table;
}

}  // namespace

// The local static is filled once, on the first call, and C++ guarantees that this is thread-safe.
// Returning a span of a temporary vector instead would leave the caller with dangling memory.
std::span<const ShortcutBinding> KeyboardShortcutTable() {
    static const std::vector<ShortcutBinding> table = buildTable();
    return table;
}

// Each name is the enumerator with its first letter lowered, so StepSlice gives "stepSlice". The
// switch has no default, which lets a compiler that checks enum switches point at a new action
// without a name.
QString ShortcutActionName(ShortcutAction action) {
    switch (action) {
        case A::StepSlice:
            return QStringLiteral("stepSlice");
        case A::SetActivePlane:
            return QStringLiteral("setActivePlane");
        case A::SelectTool:
            return QStringLiteral("selectTool");
        case A::CancelMeasurementDraft:
            return QStringLiteral("cancelMeasurementDraft");
        case A::DeleteMeasurement:
            return QStringLiteral("deleteMeasurement");
        case A::ClickThickSlab:
            return QStringLiteral("clickThickSlab");
        case A::StepSlabThickness:
            return QStringLiteral("stepSlabThickness");
        case A::FitViewsToData:
            return QStringLiteral("fitViewsToData");
        case A::ResetViews:
            return QStringLiteral("resetViews");
        case A::ClickInvert:
            return QStringLiteral("clickInvert");
        case A::ToggleOverlays:
            return QStringLiteral("toggleOverlays");
        case A::ClickMprLines:
            return QStringLiteral("clickMprLines");
        case A::CentreCrosshair:
            return QStringLiteral("centreCrosshair");
        case A::ApplyWindowPreset:
            return QStringLiteral("applyWindowPreset");
        case A::ToggleMaximisedViewport:
            return QStringLiteral("toggleMaximisedViewport");
        case A::SetLayout:
            return QStringLiteral("setLayout");
        case A::CaptureKeyImage:
            return QStringLiteral("captureKeyImage");
        case A::ShowFindingsDialog:
            return QStringLiteral("showFindingsDialog");
        case A::ShowKeyboardShortcuts:
            return QStringLiteral("showKeyboardShortcuts");
    }
    // Reached only by a value that is no enumerator, for example from a wrong cast; the result is
    // then a null string.
    return {};
}

// The adjacent literals join into one HTML table whose rows hold two pairs of key and meaning. The
// wheel and the Shift snapping of the rotation are listed too, although they are mouse gestures
// with no entry in the table. The Ctrl+1 to 4 row names the layouts in the order of their numbers.
QString KeyboardShortcutsHelpText() {
    return QStringLiteral(
        "<table cellpadding='4'><tr><td><b>Arrows</b></td><td>Previous / next "
        "slice</td><td><b>C</b></td><td>Crosshair</td></tr><tr><td><b>PgUp / PgDn</b></td><td>Ten "
        "slices</td><td><b>R</b></td><td>Rotate (Shift snaps "
        "15&deg;)</td></tr><tr><td><b>Wheel</b></td><td>One voxel (Shift &times;10, Alt "
        "&times;0.1)</td><td><b>W</b></td><td>Window / level</td></tr><tr><td><b>A / D / "
        "S</b></td><td>Axial / coronal / sagittal</td><td><b>P</b> / <b>Z</b></td><td>Pan / "
        "zoom</td></tr><tr><td><b>1 &ndash; 9</b></td><td>Window presets</td><td><b>L</b> / "
        "<b>G</b> / <b>B</b></td><td>Length / angle / probe</td></tr><tr><td><b>M</b>, <b>+</b> / "
        "<b>&minus;</b></td><td>Slab on, thicker / thinner</td><td><b>K</b> / <b>O</b></td><td>Box "
        "/ oval region</td></tr><tr><td><b>F</b> / <b>Shift+R</b></td><td>Fit / reset "
        "view</td><td><b>Esc</b> / <b>Del</b></td><td>Cancel / delete "
        "measurement</td></tr><tr><td><b>Space</b></td><td>Maximise viewport</td><td><b>H</b> / "
        "<b>X</b></td><td>Hide overlays / lines</td></tr><tr><td><b>Home</b></td><td>Centre "
        "crosshair</td><td><b>I</b></td><td>Invert</td></tr><tr><td><b>Ctrl+1 &ndash; "
        "4</b></td><td>Layout 2&times;2 / 1&times;1 / 1&times;2 / 1+3</td><td><b>?</b> / "
        "<b>F1</b></td><td>This sheet</td></tr><tr><td><b>Ctrl+K</b></td><td>Capture the view for "
        "the report</td><td><b>Ctrl+F</b></td><td>Findings by tooth or region</td></tr></table>");
}

}  // namespace velk
