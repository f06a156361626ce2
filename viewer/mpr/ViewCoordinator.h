#pragma once

#include "imaging/core/Vec2.h"
#include "imaging/views/CameraLink.h"
#include "imaging/views/SliceView.h"

#include <QPointer>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace velk {

// Moves the cameras of the three MPR views together. A pan in one view moves every view by
// the same widget distance, each in its own device pixels; a zoom keeps the given point of
// the view it was made in still and the middle of the others. A view outside the three moves
// alone. It knows nothing of the planes the views show: only their cameras.
class ViewCoordinator : public img::CameraLink {
public:
    // The axial, coronal and sagittal views; any may be null, and a view that goes away drops
    // out.
    void setViews(img::SliceView* axial, img::SliceView* coronal, img::SliceView* sagittal);
    // Told after every pan and zoom, once each moved view has its new camera: whatever is drawn
    // over the pictures at world points has to follow.
    void setCamerasMovedListener(std::function<void()> listener) {
        camerasMoved_ = std::move(listener);
    }

    void pan(img::SliceView& source, const img::Vec2& displayDelta) override;
    void zoom(img::SliceView& source, double factor, const img::Vec2& about) override;

    // Fits each view's camera to its current plane.
    void fitAll();

private:
    // The views that a camera move made in source applies to.
    std::vector<img::SliceView*> movedBy(img::SliceView& source) const;

    void notifyCamerasMoved() const;

    std::array<QPointer<img::SliceView>, 3> views_;
    std::function<void()> camerasMoved_;
};

}  // namespace velk
