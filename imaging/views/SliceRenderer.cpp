/*
 * Keeps a picture of the current slice and redoes as little of it as a change demands. Changes of
 * slice, plane node and image node arrive through subscriptions, raise the staleness and notify
 * the observers, but draw nothing themselves. An update then compares a fresh request with those
 * of the picture and of the kept values, and leaves, recolours or reslices. A reslice may be left
 * running, so settle() comes before picture_ is read or replaced.
 */
#include "imaging/views/SliceRenderer.h"

#include <algorithm>
#include <cmath>

namespace velk::img {

namespace {

// The id is a plain integer property of the plane node, so a value that matches no method, such as
// 3, falls back to Off instead of being cast.
SlabMethod slabMethodFromId(int id) {
    switch (id) {
        case static_cast<int>(SlabMethod::Maximum):
        case static_cast<int>(SlabMethod::Sum):
        case static_cast<int>(SlabMethod::Minimum):
        case static_cast<int>(SlabMethod::Mean):
            return static_cast<SlabMethod>(id);
        default:
            return SlabMethod::Off;
    }
}

// Whether two requests make the same picture, pixel for pixel.
bool picturesAlike(const ResliceRequest& a, const ResliceRequest& b) {
    return Reslicer::samplesAlike(a, b) && a.levelWindow == b.levelWindow &&
           a.lookupTable == b.lookupTable;
}

}  // namespace

SliceRenderer::SliceRenderer()
    : planeNode_(std::make_shared<DataNode>("plane")),
      stepperSubscription_(
          navigator_.stepper().subscribe([this] { becameStale(Staleness::Samples); })),
      planeSubscription_(planeNode_->subscribe([this](const NodeChange& change) {
          if (change.kind == ChangeKind::Geometry) {
              becameStale(Staleness::Samples);
          }
      })) {}

void SliceRenderer::setImageNode(DataNodePtr node) {
    if (node == imageNode_) {
        return;
    }
    imageNode_ = std::move(node);
    imageSubscription_ =
        imageNode_
            ? imageNode_->subscribe([this](const NodeChange& change) { onImageChange(change); })
            : Subscription();
    // With both flags cleared and the samples stale, the next update can only end in a fused
    // reslice.
    keptValid_ = false;
    pictureValid_ = false;
    becameStale(Staleness::Samples);
}

void SliceRenderer::onImageChange(const NodeChange& change) {
    switch (change.kind) {
        case ChangeKind::Voxels:
            // A new image may sit where the old one was; its values are never taken for it.
            keptValid_ = false;
            pictureValid_ = false;
            becameStale(Staleness::Samples);
            break;
        case ChangeKind::LevelWindow:
        case ChangeKind::LookupTable:
            becameStale(Staleness::Colours);
            break;
        case ChangeKind::Geometry:
        case ChangeKind::VolumeRendering:
        case ChangeKind::Other:
            // The slab is read from the plane node; nothing else of the node shows in 2D.
            break;
    }
}

PlaneGeometry SliceRenderer::currentPlane() const {
    return navigator_.currentPlane().value_or(PlaneGeometry{});
}

Vec2 SliceRenderer::worldToDisplay(const Vec3& world) const {
    return camera_.worldToDisplay(world, currentPlane());
}

Vec3 SliceRenderer::displayToWorld(const Vec2& display) const {
    return camera_.displayToWorld(display, currentPlane());
}

void SliceRenderer::invalidate(Staleness staleness) {
    // Relies on the enum running from None to Samples: a colour change that follows a slice change
    // must not lower the staleness.
    staleness_ = std::max(staleness_, staleness);
}

void SliceRenderer::becameStale(Staleness staleness) {
    // Marked before the observers run, so one that updates the picture at once already finds it
    // stale.
    invalidate(staleness);
    staleObservers_.notify();
}

ResliceRequest SliceRenderer::request() const {
    ResliceRequest request;
    // The viewport is held in doubles and can be fractional at some pixel ratios: 499.5 becomes
    // 500.
    request.size = QSize(static_cast<int>(std::lround(camera_.viewportWidth())),
                         static_cast<int>(std::lround(camera_.viewportHeight())));
    request.plane = currentPlane();
    request.camera = camera_;
    if (imageNode_ != nullptr && imageNode_->image() != nullptr &&
        navigator_.currentPlane().has_value()) {
        // The request holds a plain pointer to the image and does not keep it alive; a reslice
        // left running needs pendingImage_ for that.
        const Image& image = *imageNode_->image();
        request.image = &image;
        request.levelWindow =
            imageNode_->get<LevelWindow>(kLevelWindowKey, LevelWindow::forImage(image));
        request.lookupTable = imageNode_->get<LookupTable>(kLookupTableKey, LookupTable{});
        request.interpolation = Reslicer::interpolationFor(image.geometry(), request.plane);
        request.slabMethod = slabMethodFromId(planeNode_->get<int>(kThickSlices, 0));
        request.slabHalfSamples = planeNode_->get<int>(kThickSlicesNum, 0);
    }
    return request;
}

const QImage& SliceRenderer::picture() const {
    settle();
    return picture_;
}

void SliceRenderer::settle() const {
    if (pending_.holdsPicture()) {
        // The picture is taken before the image is let go, because the running reslice still reads
        // from it.
        picture_ = pending_.take();
        pendingImage_.reset();
    }
}

void SliceRenderer::updatePicture() {
    bringUpToDate(false);
}

void SliceRenderer::startPictureUpdate() {
    bringUpToDate(true);
}

// Tries the cheapest way first; inBackground matters only for the fused reslice at the end. After
// a fused reslice, three level window changes with an update each cost one sampling and two
// recolours: the first fills kept_, the others reuse it.
void SliceRenderer::bringUpToDate(bool inBackground) {
    settle();
    if (staleness_ == Staleness::None) {
        return;
    }
    const ResliceRequest now = request();
    if (pictureValid_ && picturesAlike(now, pictureRequest_)) {
        // Asked for, but nothing it shows changed: a crosshair move within this plane.
    } else if (keptValid_ && Reslicer::samplesAlike(now, keptRequest_)) {
        picture_ = Reslicer::colour(kept_, now.levelWindow, now.lookupTable, std::move(picture_));
        ++recolourCount_;
    } else if (staleness_ == Staleness::Colours) {
        // Colours change in runs (a drag, a slider): sampling once more and keeping the
        // values lets the rest of the run recolour.
        kept_ = Reslicer::sample(now, std::move(kept_));
        keptRequest_ = now;
        keptValid_ = true;
        picture_ = Reslicer::colour(kept_, now.levelWindow, now.lookupTable, std::move(picture_));
        ++resliceCount_;
    } else {
        resliceFused(now, inBackground);
    }
    // Recorded even while the reslice is still running: picture() settles first, so a caller gets
    // the picture that this request describes.
    pictureRequest_ = now;
    pictureValid_ = true;
    staleness_ = Staleness::None;
}

// Makes none of the comparisons of bringUpToDate(): it reslices in the foreground even when
// nothing is stale.
void SliceRenderer::sendUpdateSlice() {
    pictureRequest_ = request();
    resliceFused(pictureRequest_);
    pictureValid_ = true;
    staleness_ = Staleness::None;
}

void SliceRenderer::resliceFused(const ResliceRequest& request, bool inBackground) {
    // sendUpdateSlice() arrives here without having settled, and a picture still pending has to be
    // collected before picture_ is moved away.
    settle();
    if (inBackground) {
        // Set before the start, so the image has an owner here for as long as the reslice reads
        // it.
        pendingImage_ = imageNode_ != nullptr ? imageNode_->image() : nullptr;
        pending_ = Reslicer::startReslice(request, std::move(picture_));
    } else {
        picture_ = Reslicer::reslice(request, std::move(picture_));
    }
    // This pass does not fill kept_, so the next colour change has to sample once more.
    keptValid_ = false;
    ++resliceCount_;
}

}  // namespace velk::img
