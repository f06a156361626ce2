#pragma once

#include "imaging/core/PlaneGeometry.h"
#include "imaging/core/Vec2.h"

#include <optional>

namespace velk::img {

// What a 2D view shows of its plane: the plane point at the middle of the viewport (plane
// millimetres) and the zoom (device pixels per millimetre). Display coordinates are device
// pixels, origin bottom-left, y up. A fitted camera stays fitted until it is moved: a new
// viewport size (a layout change, a view first laid out) fits the same extent again.
class Camera2D {
public:
    void setViewportSize(double widthPx, double heightPx);
    double viewportWidth() const { return width_; }
    double viewportHeight() const { return height_; }

    const Vec2& centre() const { return centre_; }
    void setCentre(const Vec2& centre);
    double zoom() const { return zoom_; }
    void setZoom(double pixelsPerMm);

    Vec2 planeToDisplay(const Vec2& plane) const;
    Vec2 displayToPlane(const Vec2& display) const;
    Vec2 worldToDisplay(const Vec3& world, const PlaneGeometry& plane) const;
    // The point of the plane under a display point.
    Vec3 displayToWorld(const Vec2& display, const PlaneGeometry& plane) const;

    // Centres the plane's extent and shows all of it, now and at every new viewport size
    // until the camera is moved.
    void fit(const PlaneGeometry& plane);
    // Whether the camera still shows the extent it was last fitted to.
    bool fitted() const { return fitted_.has_value(); }
    // Moves the picture by a display offset.
    void pan(const Vec2& displayDelta);
    // Multiplies the zoom, keeping the plane point under the display point where it is.
    void zoomAbout(double factor, const Vec2& display);

private:
    struct Extent {
        Vec2 centre;
        double width = 0.0;
        double height = 0.0;
    };
    void fitExtent();

    std::optional<Extent> fitted_;
    double width_ = 0.0;
    double height_ = 0.0;
    Vec2 centre_;
    double zoom_ = 1.0;
};

}  // namespace velk::img
