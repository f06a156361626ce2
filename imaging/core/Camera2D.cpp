/*
 * Converts between plane millimetres and display pixels: subtract the centre, scale by the zoom,
 * add half the viewport, or the reverse. The world variants go through the plane geometry first or
 * last. Panning and zooming only change the centre and the zoom.
 */
#include "imaging/core/Camera2D.h"

#include <algorithm>

namespace velk::img {

void Camera2D::setViewportSize(double widthPx, double heightPx) {
    width_ = std::max(widthPx, 0.0);
    height_ = std::max(heightPx, 0.0);
}

void Camera2D::setZoom(double pixelsPerMm) {
    if (pixelsPerMm > 0.0) {
        zoom_ = pixelsPerMm;
    }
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
    centre_ = plane.centre();
    // An empty plane or viewport keeps the old zoom. Otherwise the tighter side decides: 100 x 50
    // mm in 400 x 300 pixels gives min(4, 6) = 4.
    if (plane.width() > 0.0 && plane.height() > 0.0 && width_ > 0.0 && height_ > 0.0) {
        zoom_ = std::min(width_ / plane.width(), height_ / plane.height());
    }
}

void Camera2D::pan(const Vec2& displayDelta) {
    centre_ = centre_ - displayDelta / zoom_;
}

void Camera2D::zoomAbout(double factor, const Vec2& display) {
    if (factor <= 0.0) {
        return;
    }
    const Vec2 fixed = displayToPlane(display);
    zoom_ *= factor;
    // Solves the display mapping for the centre. In a 200 x 100 viewport at zoom 2 and centre 0, x
    // = 150 shows 25 mm; doubling the zoom moves the centre to 25 - 50 / 4 = 12.5.
    centre_ = fixed - (display - Vec2{width_ / 2.0, height_ / 2.0}) / zoom_;
}

}  // namespace velk::img
