#pragma once

#include "imaging/core/Camera2D.h"
#include "imaging/core/DataNode.h"
#include "imaging/core/ObserverList.h"
#include "imaging/core/SliceNavigator.h"
#include "imaging/core/Vec2.h"
#include "imaging/core/Vec3.h"
#include "imaging/reslice/Reslicer.h"

#include <QImage>

#include <memory>

namespace velk::img {

// The 2D renderer of one view: its slice navigator, its camera, the plane node that carries
// the view's thick-slab properties, and the picture of the current slice that the view
// paints. The picture changes only in updatePicture() and sendUpdateSlice(), so many changes
// cost one reslice, and each change costs only what it needs: a change of plane, slab or
// image reslices; a change of the image's level window or table recolours the values kept
// from the last reslice; anything else leaves the picture alone.
class SliceRenderer {
public:
    // Plane node properties: the slab method id (0 off, 1 maximum, 2 sum, 4 minimum,
    // 5 mean), the slices taken on each side of the plane, and whether the slab band shows.
    static constexpr const char* kThickSlices = kThickSlicesKey;
    static constexpr const char* kThickSlicesNum = kThickSlicesNumKey;
    static constexpr const char* kThickSlicesShowArea = "reslice.thickslices.showarea";

    // What the picture lacks to show the current state.
    enum class Staleness { None, Colours, Samples };

    SliceRenderer();
    SliceRenderer(const SliceRenderer&) = delete;
    SliceRenderer& operator=(const SliceRenderer&) = delete;

    SliceNavigator& navigator() { return navigator_; }
    const SliceNavigator& navigator() const { return navigator_; }
    Camera2D& camera() { return camera_; }
    const Camera2D& camera() const { return camera_; }
    const DataNodePtr& currentWorldPlaneGeometryNode() const { return planeNode_; }

    // The node whose image, "levelwindow" and "LookupTable" the view shows; null shows nothing.
    void setImageNode(DataNodePtr node);
    const DataNodePtr& imageNode() const { return imageNode_; }

    // The current plane of the navigator, or the default plane when it has none.
    PlaneGeometry currentPlane() const;

    // Display: device pixels, origin bottom-left, y up.
    Vec2 worldToDisplay(const Vec3& world) const;
    // The point of the current plane under a display point.
    Vec3 displayToWorld(const Vec2& display) const;

    // Marks what a change the renderer cannot see (camera, viewport) asks of the picture.
    void invalidate(Staleness staleness);
    // Observers run whenever a change the renderer follows (slice, slab, image node) leaves
    // the picture stale, so that the view asks for a paint.
    Subscription subscribeStale(ObserverList<>::Callback callback) {
        return staleObservers_.subscribe(std::move(callback));
    }

    // Brings the picture up to date with the least work: nothing when it is, or when the
    // current state asks for the picture it already shows; a recolour of
    // the kept values when they were sampled for the current plane, camera, size and slab;
    // else a reslice, which keeps the values when only colours had changed.
    void updatePicture();
    // The same, with a reslice it needs left running on the reslice threads while the caller
    // goes on (to paint the rest of the window, say); picture() and the next update wait
    // for it.
    void startPictureUpdate();
    // Reslices the current plane into the picture, at the camera's viewport size.
    void sendUpdateSlice();
    const QImage& picture() const;

    // How often the picture was sampled anew, and how often kept values were recoloured.
    int resliceCount() const { return resliceCount_; }
    int recolourCount() const { return recolourCount_; }

    // What the picture of the current state is resliced from.
    ResliceRequest request() const;

private:
    void bringUpToDate(bool inBackground);
    // Samples and colours in one pass, dropping any kept values.
    void resliceFused(const ResliceRequest& request, bool inBackground = false);
    // Takes the picture of a reslice left running.
    void settle() const;
    void becameStale(Staleness staleness);
    void onImageChange(const NodeChange& change);

    SliceNavigator navigator_;
    Camera2D camera_;
    DataNodePtr planeNode_;
    DataNodePtr imageNode_;
    // Filled in by a reslice left running, once it is taken.
    mutable QImage picture_;
    // The values of the picture before its level window and table, and the request they
    // were sampled for, once a colour change has asked for them; a fused reslice or a new
    // image drops them.
    ScalarSlice kept_;
    ResliceRequest keptRequest_;
    bool keptValid_ = false;
    // What the picture shows, so that a request for an update that changes nothing (a view
    // whose plane a crosshair move left alone) keeps it; a new image drops it.
    ResliceRequest pictureRequest_;
    bool pictureValid_ = false;
    Staleness staleness_ = Staleness::Samples;
    int resliceCount_ = 0;
    int recolourCount_ = 0;
    ObserverList<> staleObservers_;
    Subscription stepperSubscription_;
    Subscription planeSubscription_;
    Subscription imageSubscription_;
    // A reslice left running, and the image it reads, kept alive until it is taken; last, so
    // that it is waited for before anything else goes.
    mutable ImagePtr pendingImage_;
    mutable PendingReslice pending_;
};

}  // namespace velk::img
