#pragma once

#include "imaging/views/SliceView.h"
#include "imaging/views/ViewDrag.h"

namespace velk::img {

// Pages the view's own slices: up the screen towards the viewer, one slice per
// kPixelsPerSlice widget pixels. The other views keep their slices.
class ScrollDrag : public ViewDrag {
public:
    static constexpr double kPixelsPerSlice = 2.0;

    explicit ScrollDrag(SliceView& view) : view_(view) {}

    void begin(const QPointF& widgetPoint) override;
    void move(const QPointF& widgetDelta) override;

private:
    SliceView& view_;
    double remainder_ = 0.0;
};

}  // namespace velk::img
