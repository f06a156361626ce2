/*
 * Answers every question about a tool from one constant table, scanned row by row. Lookups by mode
 * go through rowOf(), and each caller turns its null result into its own default; the lookup by
 * key scans the table directly.
 */
#include "viewer/state/ToolModeTable.h"

#include <array>

namespace velk {

namespace {

using img::InteractionScheme;

// The size is part of the type: a row too many does not compile, but a row too few leaves a zeroed
// one, whose mode is WindowLevel and whose key is empty, so an empty key would then find a tool.
constexpr std::array<ToolModeRow, 11> kRows{{
    {ToolMode::WindowLevel, "window-level", 0, InteractionScheme::LevelWindow},
    {ToolMode::Crosshair, "crosshair", 0, InteractionScheme::Base},
    {ToolMode::Pan, "pan", 0, InteractionScheme::Pan},
    {ToolMode::Scroll, "scroll", 0, InteractionScheme::Scroll},
    {ToolMode::Zoom, "zoom", 0, InteractionScheme::Zoom},
    {ToolMode::Rotate, "rotate", 0, InteractionScheme::Base},
    {ToolMode::Length, "length", 1, InteractionScheme::Base},
    {ToolMode::Angle, "angle", 2, InteractionScheme::Base},
    {ToolMode::Probe, "probe", 3, InteractionScheme::Base},
    {ToolMode::RectangleRoi, "rectangle-roi", 4, InteractionScheme::Base},
    {ToolMode::EllipseRoi, "ellipse-roi", 5, InteractionScheme::Base},
}};

const ToolModeRow* rowOf(ToolMode mode) {
    for (const ToolModeRow& row : kRows) {
        if (row.mode == mode) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const ToolModeRow> ToolModeTable() {
    // The span refers to static storage, so it stays valid for the whole run.
    return kRows;
}

std::optional<ToolMode> ToolModeForKey(std::string_view key) {
    for (const ToolModeRow& row : kRows) {
        // The comparison is case-sensitive: "pan" gives Pan, "Pan" gives none.
        if (row.key == key) {
            return row.mode;
        }
    }
    return std::nullopt;
}

std::string_view ToolModeKey(ToolMode mode) {
    const ToolModeRow* row = rowOf(mode);
    return row != nullptr ? row->key : std::string_view();
}

int MeasurementKindOf(ToolMode mode) {
    const ToolModeRow* row = rowOf(mode);
    return row != nullptr ? row->measurementKind : 0;
}

img::InteractionScheme InteractionSchemeOf(ToolMode mode) {
    const ToolModeRow* row = rowOf(mode);
    return row != nullptr ? row->scheme : InteractionScheme::Base;
}

}  // namespace velk
