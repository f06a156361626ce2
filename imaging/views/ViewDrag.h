#pragma once

#include <QPointF>

namespace velk::img {

// What a drag with one button does in a view, from its press to its release.
class ViewDrag {
public:
    virtual ~ViewDrag() = default;

    // The button went down at this widget point.
    virtual void begin(const QPointF& /*widgetPoint*/) {}
    // The pointer moved by this many widget pixels (y down) since the last call.
    virtual void move(const QPointF& widgetDelta) = 0;
};

}  // namespace velk::img
