#pragma once

#include "imaging/core/Camera2D.h"
#include "imaging/core/DataNode.h"
#include "imaging/core/SliceNavigator.h"
#include "imaging/core/Vec2.h"
#include "imaging/core/Vec3.h"

#include <QImage>

#include <memory>

namespace velk::img {

// The 2D renderer of one view: its slice navigator, its camera, the plane node that carries
// the view's thick-slab properties, and the picture of the current slice that the view
// paints. The picture changes only in sendUpdateSlice(), so many changes cost one reslice.
class SliceRenderer {
public:
    // Plane node properties: the slab method id (0 off, 1 maximum, 2 sum, 4 minimum,
    // 5 mean), the slices taken on each side of the plane, and whether the slab band shows.
    static constexpr const char* kThickSlices = kThickSlicesKey;
    static constexpr const char* kThickSlicesNum = kThickSlicesNumKey;
    static constexpr const char* kThickSlicesShowArea = "reslice.thickslices.showarea";

    SliceRenderer();

    SliceNavigator& navigator() { return navigator_; }
    const SliceNavigator& navigator() const { return navigator_; }
    Camera2D& camera() { return camera_; }
    const Camera2D& camera() const { return camera_; }
    const DataNodePtr& currentWorldPlaneGeometryNode() const { return planeNode_; }

    // The node whose image, "levelwindow" and "LookupTable" the view shows; null shows nothing.
    void setImageNode(DataNodePtr node) { imageNode_ = std::move(node); }
    const DataNodePtr& imageNode() const { return imageNode_; }

    // The current plane of the navigator, or the default plane when it has none.
    PlaneGeometry currentPlane() const;

    // Display: device pixels, origin bottom-left, y up.
    Vec2 worldToDisplay(const Vec3& world) const;
    // The point of the current plane under a display point.
    Vec3 displayToWorld(const Vec2& display) const;

    // Reslices the current plane into the picture, at the camera's viewport size.
    void sendUpdateSlice();
    const QImage& picture() const { return picture_; }

private:
    SliceNavigator navigator_;
    Camera2D camera_;
    DataNodePtr planeNode_;
    DataNodePtr imageNode_;
    QImage picture_;
};

}  // namespace velk::img
