#pragma once

#include "imaging/views/SliceView.h"

namespace velk::img {

// Moves the view's slice by steps (positive towards the viewer), clamped to its stack.
void stepSlices(SliceView& view, int steps);

}  // namespace velk::img
