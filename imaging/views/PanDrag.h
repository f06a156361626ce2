#pragma once

#include "imaging/views/CameraLink.h"
#include "imaging/views/SliceView.h"
#include "imaging/views/ViewDrag.h"

namespace velk::img {

// Moves the picture with the pointer, through the view's camera link.
class PanDrag : public ViewDrag {
public:
    PanDrag(SliceView& view, CameraLink& cameras) : view_(view), cameras_(cameras) {}

    void move(const QPointF& widgetDelta) override;

private:
    SliceView& view_;
    CameraLink& cameras_;
};

}  // namespace velk::img
