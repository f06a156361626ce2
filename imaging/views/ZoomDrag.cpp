/*
 * Turns each pointer step into a zoom factor about the press point: 50 pixels up give 2^0.5, about
 * 1.41.
 */
#include "imaging/views/ZoomDrag.h"

#include <cmath>

namespace velk::img {

void ZoomDrag::begin(const QPointF& widgetPoint) {
    pressDisplay_ = view_.widgetToDisplay(widgetPoint);
}

void ZoomDrag::move(const QPointF& widgetDelta) {
    cameras_.zoom(view_, std::pow(2.0, -widgetDelta.y() / kPixelsPerDoubling), pressDisplay_);
}

}  // namespace velk::img
