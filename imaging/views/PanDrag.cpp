/*
 * Converts widget steps into device pixels with y up for the link.
 */
#include "imaging/views/PanDrag.h"

namespace velk::img {

void PanDrag::move(const QPointF& widgetDelta) {
    const double r = view_.displayRatio();
    cameras_.pan(view_, {widgetDelta.x() * r, -widgetDelta.y() * r});
}

}  // namespace velk::img
