/*
 * Turns vertical drag distance into whole slice steps, carrying the fraction over to the next
 * move.
 */
#include "imaging/views/ScrollDrag.h"

#include "imaging/views/SliceSteps.h"

#include <cmath>

namespace velk::img {

void ScrollDrag::begin(const QPointF&) {
    remainder_ = 0.0;
}

void ScrollDrag::move(const QPointF& widgetDelta) {
    // Widget y grows downwards, hence the minus: 3 pixels up give 1.5, so one step now and 0.5
    // kept.
    remainder_ -= widgetDelta.y() / kPixelsPerSlice;
    const double steps = std::trunc(remainder_);
    remainder_ -= steps;
    stepSlices(view_, static_cast<int>(steps));
}

}  // namespace velk::img
