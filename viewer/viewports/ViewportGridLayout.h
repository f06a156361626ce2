#pragma once

#include "viewer/viewports/ViewportGridSpec.h"

#include <QGridLayout>
#include <QWidget>

#include <array>

namespace velk {

// Rebuilds a grid layout from a grid: every item is taken out (the widgets stay), the
// stretches are reset, and each slot's widget (null: none) is shown at its cell or hidden.
void ApplyViewportGrid(QGridLayout& layout, const std::array<QWidget*, 4>& slotWidgets,
                       const ViewportGrid& grid);

}  // namespace velk
