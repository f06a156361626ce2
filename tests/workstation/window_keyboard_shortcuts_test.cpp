/*
 * Pins the window's shortcut table and the help sheet that goes with it. The first test holds a
 * full copy of the table and compares it entry by entry, so a binding that is added, moved or
 * changed must be changed here too. The second looks for repeated keys, and the third checks the
 * sheet's HTML as text. Nothing here compares the sheet with the table, so a new key can pass
 * while the sheet leaves it out.
 */
#include "workstation/window/KeyboardShortcuts.h"

#include "viewer/mpr/MprPlane.h"
#include "viewer/state/ToolModeTable.h"

#include <gtest/gtest.h>

#include <set>

namespace velk {
namespace {

using A = ShortcutAction;

// A binding carries its argument as an integer, so the enum is cast before it can stand beside
// slice steps and preset numbers.
int P(MprPlane p) {
    return static_cast<int>(p);
}
int T(ToolMode t) {
    return static_cast<int>(t);
}

// Every key of the window, in the order it is installed, and what it must do.
TEST(KeyboardShortcuts, EveryKeyAndItsAction) {
    // What the third value means depends on the action: a signed number of steps, a plane or tool
    // number, a preset from 1 to 9, or a layout index. PgDown thus asks for -10 where Down asks
    // for -1. Two keys may share an action and argument, as + and = do.
    const std::vector<ShortcutBinding> expected{
        {QKeySequence("Left"), A::StepSlice, -1},
        {QKeySequence("Right"), A::StepSlice, 1},
        {QKeySequence("Down"), A::StepSlice, -1},
        {QKeySequence("Up"), A::StepSlice, 1},
        {QKeySequence("PgDown"), A::StepSlice, -10},
        {QKeySequence("PgUp"), A::StepSlice, 10},
        {QKeySequence("A"), A::SetActivePlane, P(MprPlane::Axial)},
        {QKeySequence("S"), A::SetActivePlane, P(MprPlane::Sagittal)},
        {QKeySequence("D"), A::SetActivePlane, P(MprPlane::Coronal)},
        {QKeySequence("W"), A::SelectTool, T(ToolMode::WindowLevel)},
        {QKeySequence("C"), A::SelectTool, T(ToolMode::Crosshair)},
        {QKeySequence("R"), A::SelectTool, T(ToolMode::Rotate)},
        {QKeySequence("P"), A::SelectTool, T(ToolMode::Pan)},
        {QKeySequence("Z"), A::SelectTool, T(ToolMode::Zoom)},
        {QKeySequence("L"), A::SelectTool, T(ToolMode::Length)},
        {QKeySequence("G"), A::SelectTool, T(ToolMode::Angle)},
        {QKeySequence("B"), A::SelectTool, T(ToolMode::Probe)},
        {QKeySequence("K"), A::SelectTool, T(ToolMode::RectangleRoi)},
        {QKeySequence("O"), A::SelectTool, T(ToolMode::EllipseRoi)},
        {QKeySequence("Esc"), A::CancelMeasurementDraft, 0},
        {QKeySequence("Del"), A::DeleteMeasurement, 0},
        {QKeySequence("M"), A::ClickThickSlab, 0},
        {QKeySequence("+"), A::StepSlabThickness, 1},
        {QKeySequence("="), A::StepSlabThickness, 1},
        {QKeySequence("-"), A::StepSlabThickness, -1},
        {QKeySequence("F"), A::FitViewsToData, 0},
        {QKeySequence("Shift+R"), A::ResetViews, 0},
        {QKeySequence("I"), A::ClickInvert, 0},
        {QKeySequence("H"), A::ToggleOverlays, 0},
        {QKeySequence("X"), A::ClickMprLines, 0},
        {QKeySequence("Home"), A::CentreCrosshair, 0},
        {QKeySequence("1"), A::ApplyWindowPreset, 1},
        {QKeySequence("2"), A::ApplyWindowPreset, 2},
        {QKeySequence("3"), A::ApplyWindowPreset, 3},
        {QKeySequence("4"), A::ApplyWindowPreset, 4},
        {QKeySequence("5"), A::ApplyWindowPreset, 5},
        {QKeySequence("6"), A::ApplyWindowPreset, 6},
        {QKeySequence("7"), A::ApplyWindowPreset, 7},
        {QKeySequence("8"), A::ApplyWindowPreset, 8},
        {QKeySequence("9"), A::ApplyWindowPreset, 9},
        {QKeySequence("Space"), A::ToggleMaximisedViewport, 0},
        {QKeySequence("Ctrl+1"), A::SetLayout, 0},  // Quad
        {QKeySequence("Ctrl+2"), A::SetLayout, 1},  // Single
        {QKeySequence("Ctrl+3"), A::SetLayout, 2},  // SideBySide
        {QKeySequence("Ctrl+4"), A::SetLayout, 3},  // PrimaryPlusThree
        {QKeySequence("Ctrl+K"), A::CaptureKeyImage, 0},
        {QKeySequence("Ctrl+F"), A::ShowFindingsDialog, 0},
        {QKeySequence("?"), A::ShowKeyboardShortcuts, 0},
        {QKeySequence("F1"), A::ShowKeyboardShortcuts, 0},
    };
    const auto table = KeyboardShortcutTable();
    // A different length ends the test here, since the loop indexes table by the positions of
    // expected.
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QString key = expected[i].keys.toString();
        // Order counts: two swapped entries fail at both positions, and the index in the message
        // shows where.
        EXPECT_EQ(table[i].keys, expected[i].keys) << i << " " << key.toStdString();
        EXPECT_EQ(table[i].action, expected[i].action) << key.toStdString();
        EXPECT_EQ(table[i].argument, expected[i].argument) << key.toStdString();
        EXPECT_FALSE(ShortcutActionName(table[i].action).isEmpty());
    }
}

TEST(KeyboardShortcuts, NoKeyIsBoundTwiceAndScrollHasNone) {
    std::set<QString> keys;
    for (const ShortcutBinding& binding : KeyboardShortcutTable()) {
        // insert gives false in second when the text is already in the set, so the later of two
        // equal keys fails and is printed.
        EXPECT_TRUE(keys.insert(binding.keys.toString()).second)
            << binding.keys.toString().toStdString();
        // The action is tested first because the same number can mean a slice step, a plane or a
        // preset under another action.
        EXPECT_FALSE(binding.action == A::SelectTool && binding.argument == T(ToolMode::Scroll));
    }
}

TEST(KeyboardShortcuts, TheHelpSheetIsElevenRowsOfTwoKeysEach) {
    const QString sheet = KeyboardShortcutsHelpText();
    EXPECT_TRUE(sheet.startsWith("<table cellpadding='4'><tr><td><b>Arrows</b></td>"));
    EXPECT_TRUE(
        sheet.endsWith("<td><b>Ctrl+F</b></td><td>Findings by tooth or region</td></tr></table>"));
    EXPECT_EQ(sheet.count("<tr>"), 11);
    // 11 rows of 4 cells, a key cell and its description twice over, make 44. Only the bare tag is
    // counted, so a cell given an attribute would lower the count.
    EXPECT_EQ(sheet.count("<td>"), 44);
    for (const char* cell :
         {"<td><b>M</b>, <b>+</b> / <b>&minus;</b></td><td>Slab on, thicker / thinner</td>",
          "<td><b>F</b> / <b>Shift+R</b></td><td>Fit / reset view</td>",
          "<td><b>?</b> / <b>F1</b></td><td>This sheet</td>",
          "<td>Layout 2&times;2 / 1&times;1 / 1&times;2 / 1+3</td>"}) {
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(cell))) << cell;
    }
    EXPECT_STREQ(kKeyboardShortcutsTitle, "Keyboard shortcuts");
}

}  // namespace
}  // namespace velk
