#pragma once

#include "imaging/views/InteractionScheme.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velk {

// The workspace's current interaction tool; 6 to 10 are the measuring tools.
enum class ToolMode : std::int32_t {
    WindowLevel = 0,
    Crosshair = 1,
    Pan = 2,
    Scroll = 3,
    Zoom = 4,
    Rotate = 5,
    Length = 6,
    Angle = 7,
    Probe = 8,
    RectangleRoi = 9,
    EllipseRoi = 10,
};

// One row of the tool table: the key a tool is stored by, the number of the measurement kind
// it draws (0 for none) and the interaction scheme its drags use.
struct ToolModeRow {
    ToolMode mode;
    std::string_view key;
    int measurementKind;
    img::InteractionScheme scheme;
};

// The eleven rows, in mode order; the only mapping between a tool and its stored key.
std::span<const ToolModeRow> ToolModeTable();

// The tool stored under key (exact match, first row first); none for any other text.
std::optional<ToolMode> ToolModeForKey(std::string_view key);
// The stored key of mode; empty for a value outside the table.
std::string_view ToolModeKey(ToolMode mode);
// The measurement kind number of mode; 0 for a value outside the table.
int MeasurementKindOf(ToolMode mode);
// The interaction scheme of mode; the base scheme for a value outside the table.
img::InteractionScheme InteractionSchemeOf(ToolMode mode);

}  // namespace velk
