/*
 * Converts between plane millimetres and device pixels through a centre, a zoom and the viewport
 * size. A fit stores the extent, and each resize derives centre and zoom from it again. An
 * accepted manual change drops that extent, so later resizes leave centre and zoom alone.
 */
#include "imaging/core/Camera2D.h"

#include <algorithm>

namespace velk::img {

void Camera2D::setViewportSize(double widthPx, double heightPx) {
    width_ = std::max(widthPx, 0.0);
    height_ = std::max(heightPx, 0.0);
    if (fitted_) {
        fitExtent();
    }
}

void Camera2D::setZoom(double pixelsPerMm) {
    if (pixelsPerMm > 0.0) {
        zoom_ = pixelsPerMm;
        fitted_.reset();
    }
}

void Camera2D::setCentre(const Vec2& centre) {
    centre_ = centre;
    fitted_.reset();
}

Vec2 Camera2D::planeToDisplay(const Vec2& plane) const {
    return (plane - centre_) * zoom_ + Vec2{width_ / 2.0, height_ / 2.0};
}

Vec2 Camera2D::displayToPlane(const Vec2& display) const {
    return (display - Vec2{width_ / 2.0, height_ / 2.0}) / zoom_ + centre_;
}

Vec2 Camera2D::worldToDisplay(const Vec3& world, const PlaneGeometry& plane) const {
    return planeToDisplay(plane.map(world));
}

Vec3 Camera2D::displayToWorld(const Vec2& display, const PlaneGeometry& plane) const {
    return plane.unmap(displayToPlane(display));
}

void Camera2D::fit(const PlaneGeometry& plane) {
    fitted_ = Extent{plane.centre(), plane.width(), plane.height()};
    fitExtent();
}

void Camera2D::fitExtent() {
    centre_ = fitted_->centre;
    // Without a size yet the zoom waits for the first one.
    if (fitted_->width > 0.0 && fitted_->height > 0.0 && width_ > 0.0 && height_ > 0.0) {
        // The smaller ratio keeps both sides visible: 800 x 600 pixels for 200 x 100 mm gives
        // min(4, 6) = 4.
        zoom_ = std::min(width_ / fitted_->width, height_ / fitted_->height);
    }
}

void Camera2D::pan(const Vec2& displayDelta) {
    centre_ = centre_ - displayDelta / zoom_;
    fitted_.reset();
}

void Camera2D::zoomAbout(double factor, const Vec2& display) {
    if (factor <= 0.0) {
        return;
    }
    // Must be read before zoom_ changes; the last step solves the same mapping for the centre that
    // puts this point back under display.
    const Vec2 fixed = displayToPlane(display);
    zoom_ *= factor;
    fitted_.reset();
    centre_ = fixed - (display - Vec2{width_ / 2.0, height_ / 2.0}) / zoom_;
}

}  // namespace velk::img
