/*
 * Passes a pan or zoom made in one view on to all the views linked with it. Each move first asks
 * movedBy for the views concerned, changes their cameras and requests their repaint, and calls the
 * listener once after the last of them.
 */
#include "viewer/mpr/ViewCoordinator.h"

#include <algorithm>

namespace velk {

void ViewCoordinator::setViews(img::SliceView* axial, img::SliceView* coronal,
                               img::SliceView* sagittal) {
    views_ = {axial, coronal, sagittal};
}

std::vector<img::SliceView*> ViewCoordinator::movedBy(img::SliceView& source) const {
    std::vector<img::SliceView*> moved;
    for (const QPointer<img::SliceView>& view : views_) {
        // A QPointer turns null when its view is destroyed, so views that are gone are skipped
        // here.
        if (view) {
            moved.push_back(view);
        }
    }
    if (std::find(moved.begin(), moved.end(), &source) == moved.end()) {
        return {&source};
    }
    return moved;
}

void ViewCoordinator::pan(img::SliceView& source, const img::Vec2& displayDelta) {
    // The distance goes through widget pixels: 30 display pixels at a ratio of 1.5 are 20 widget
    // pixels, which become 40 in a view with a ratio of 2.
    const img::Vec2 widgetDelta = displayDelta / source.displayRatio();
    for (img::SliceView* view : movedBy(source)) {
        view->renderer().camera().pan(widgetDelta * view->displayRatio());
        view->requestUpdate();
    }
    notifyCamerasMoved();
}

void ViewCoordinator::zoom(img::SliceView& source, double factor, const img::Vec2& about) {
    for (img::SliceView* view : movedBy(source)) {
        img::Camera2D& camera = view->renderer().camera();
        // The point about belongs to the source's viewport and means nothing in the others, so
        // these zoom about their middle.
        const img::Vec2 fixed = view == &source ? about
                                                : img::Vec2{camera.viewportWidth() / 2.0,
                                                            camera.viewportHeight() / 2.0};
        camera.zoomAbout(factor, fixed);
        view->requestUpdate();
    }
    notifyCamerasMoved();
}

void ViewCoordinator::notifyCamerasMoved() const {
    if (camerasMoved_) {
        camerasMoved_();
    }
}

void ViewCoordinator::fitAll() {
    for (const QPointer<img::SliceView>& view : views_) {
        if (view) {
            view->resetCamera();
        }
    }
}

}  // namespace velk
