#pragma once

#include "viewer/state/ViewportLayout.h"

#include <array>
#include <cstdint>

namespace velk {

// Where one viewport stands in the grid, and whether it is shown at all.
struct ViewportGridCell {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t rowSpan = 1;
    std::int32_t columnSpan = 1;
    bool visible = false;
    bool operator==(const ViewportGridCell&) const = default;
};

// The whole grid of one layout: a cell per slot (indexed by ViewportSlot) and the stretches.
struct ViewportGrid {
    std::array<ViewportGridCell, 4> cells{};
    std::array<std::int32_t, 3> rowStretch{};
    std::array<std::int32_t, 2> columnStretch{};
    std::int32_t rows = 0;
    std::int32_t columns = 0;

    const ViewportGridCell& cell(ViewportSlot slot) const { return cells[ViewportSlotIndex(slot)]; }
};

// The grid of a layout around its primary viewport. Quad (and any value outside the four)
// ignores the primary; a primary outside the four slots counts as axial.
ViewportGrid ViewportGridSpec(ViewportLayout layout, ViewportSlot primary);

}  // namespace velk
