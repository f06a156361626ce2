/*
 * Computes a layout as plain data, without touching widgets: stretches are relative weights, and
 * slots that are not placed stay hidden.
 */
#include "viewer/viewports/ViewportGridSpec.h"

namespace velk {

namespace {

// Sets visible, which is false by default, so placing a slot is what shows it.
void Place(ViewportGrid& grid, ViewportSlot slot, int row, int column, int rowSpan = 1) {
    grid.cells[ViewportSlotIndex(slot)] = {row, column, rowSpan, 1, true};
}

// Never returns the primary itself, as placing one slot twice would overwrite its first cell and
// leave the left column empty.
ViewportSlot SideBySideCompanion(ViewportSlot primary) {
    switch (primary) {
        case ViewportSlot::Axial:
            return ViewportSlot::Coronal;
        case ViewportSlot::Coronal:
            return ViewportSlot::Sagittal;
        default:
            return ViewportSlot::Axial;
    }
}

}  // namespace

ViewportGrid ViewportGridSpec(ViewportLayout layout, ViewportSlot primary) {
    // Maps a value outside the four to axial. Left as it was, it would differ from every slot
    // below, and PrimaryPlusThree would place a fourth small view in row 3 of a three-row grid.
    primary = kViewportSlots[ViewportSlotIndex(primary)];
    ViewportGrid grid;
    switch (layout) {
        case ViewportLayout::Single:
            grid.rows = 1;
            grid.columns = 1;
            Place(grid, primary, 0, 0);
            grid.rowStretch = {1, 0, 0};
            grid.columnStretch = {1, 0};
            break;
        case ViewportLayout::SideBySide:
            grid.rows = 1;
            grid.columns = 2;
            Place(grid, primary, 0, 0);
            Place(grid, SideBySideCompanion(primary), 0, 1);
            grid.rowStretch = {1, 0, 0};
            grid.columnStretch = {1, 1};
            break;
        case ViewportLayout::PrimaryPlusThree: {
            grid.rows = 3;
            grid.columns = 2;
            Place(grid, primary, 0, 0, 3);
            int row = 0;
            for (const ViewportSlot slot : kViewportSlots) {
                // With Coronal as primary, Axial gets row 0, Sagittal row 1 and Volume3D row 2.
                if (slot != primary) Place(grid, slot, row++, 1);
            }
            grid.rowStretch = {1, 1, 1};
            grid.columnStretch = {3, 1};
            break;
        }
        default:
            grid.rows = 2;
            grid.columns = 2;
            Place(grid, ViewportSlot::Axial, 0, 0);
            Place(grid, ViewportSlot::Coronal, 0, 1);
            Place(grid, ViewportSlot::Sagittal, 1, 0);
            Place(grid, ViewportSlot::Volume3D, 1, 1);
            grid.rowStretch = {1, 1, 0};
            grid.columnStretch = {1, 1};
            break;
    }
    return grid;
}

}  // namespace velk
