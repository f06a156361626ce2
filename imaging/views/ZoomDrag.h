#pragma once

#include "imaging/core/Vec2.h"
#include "imaging/views/CameraLink.h"
#include "imaging/views/SliceView.h"
#include "imaging/views/ViewDrag.h"

namespace velk::img {

// Zooms about the press point, through the view's camera link: up the screen zooms in, and
// every kPixelsPerDoubling widget pixels double the zoom.
class ZoomDrag : public ViewDrag {
public:
    static constexpr double kPixelsPerDoubling = 100.0;

    ZoomDrag(SliceView& view, CameraLink& cameras) : view_(view), cameras_(cameras) {}

    void begin(const QPointF& widgetPoint) override;
    void move(const QPointF& widgetDelta) override;

private:
    SliceView& view_;
    CameraLink& cameras_;
    Vec2 pressDisplay_;
};

}  // namespace velk::img
