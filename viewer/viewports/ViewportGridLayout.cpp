/*
 * Empties the layout first, then places the visible widgets, so that no widget is left at a cell
 * of the previous grid.
 */
#include "viewer/viewports/ViewportGridLayout.h"

#include <QLayoutItem>

namespace velk {

void ApplyViewportGrid(QGridLayout& layout, const std::array<QWidget*, 4>& slotWidgets,
                       const ViewportGrid& grid) {
    while (QLayoutItem* item = layout.takeAt(0)) delete item;
    // Stretches outlive the items: going from three rows to one, the old second and third would
    // still claim height.
    for (int row = 0; row < 3; ++row) layout.setRowStretch(row, 0);
    for (int column = 0; column < 2; ++column) layout.setColumnStretch(column, 0);
    for (const ViewportSlot slot : kViewportSlots) {
        QWidget* widget = slotWidgets[ViewportSlotIndex(slot)];
        if (widget == nullptr) continue;
        const ViewportGridCell& cell = grid.cell(slot);
        widget->setVisible(cell.visible);
        if (cell.visible) {
            layout.addWidget(widget, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
        }
    }
    // Bounded by the grid's row count and by the three entries of rowStretch.
    for (int row = 0; row < grid.rows && row < 3; ++row) {
        layout.setRowStretch(row, grid.rowStretch[row]);
    }
    for (int column = 0; column < grid.columns && column < 2; ++column) {
        layout.setColumnStretch(column, grid.columnStretch[column]);
    }
}

}  // namespace velk
