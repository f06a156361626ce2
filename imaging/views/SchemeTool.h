#pragma once

#include "imaging/core/LevelWindowManager.h"
#include "imaging/views/CameraLink.h"
#include "imaging/views/InteractionScheme.h"
#include "imaging/views/PanDrag.h"
#include "imaging/views/SliceView.h"
#include "imaging/views/ViewDrag.h"
#include "imaging/views/ViewTool.h"
#include "imaging/views/ZoomDrag.h"

#include <QPointF>

#include <memory>

namespace velk::img {

// An interaction scheme as the bottom tool of a view. In every scheme the wheel steps the
// view's slice (one per 120 units, high-resolution wheels adding up), the middle button pans
// and the right button zooms about the press point; the left button does the scheme's own
// drag: nothing in the base scheme, else the level window, pan, scroll or zoom. Pan and zoom
// go through the camera link, so the views it links move together.
class SchemeTool : public ViewTool {
public:
    static constexpr int kWheelUnitsPerSlice = 120;

    SchemeTool(InteractionScheme scheme, SliceView& view, CameraLink& cameras,
               LevelWindowManager& levelWindows);

    InteractionScheme scheme() const { return scheme_; }

    bool press(const QMouseEvent& event) override;
    bool move(const QMouseEvent& event) override;
    bool release(const QMouseEvent& event) override;
    bool wheel(const QWheelEvent& event) override;

private:
    ViewDrag* dragFor(Qt::MouseButton button);

    InteractionScheme scheme_;
    SliceView& view_;
    PanDrag middleDrag_;
    ZoomDrag rightDrag_;
    std::unique_ptr<ViewDrag> leftDrag_;

    ViewDrag* drag_ = nullptr;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF lastPosition_;
    int wheelRemainder_ = 0;
};

}  // namespace velk::img
