#include "imaging/views/SliceRenderer.h"

#include "imaging/reslice/Reslicer.h"

#include <cmath>

namespace velk::img {

namespace {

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

}  // namespace

SliceRenderer::SliceRenderer() : planeNode_(std::make_shared<DataNode>("plane")) {}

PlaneGeometry SliceRenderer::currentPlane() const {
    return navigator_.currentPlane().value_or(PlaneGeometry{});
}

Vec2 SliceRenderer::worldToDisplay(const Vec3& world) const {
    return camera_.worldToDisplay(world, currentPlane());
}

Vec3 SliceRenderer::displayToWorld(const Vec2& display) const {
    return camera_.displayToWorld(display, currentPlane());
}

void SliceRenderer::sendUpdateSlice() {
    ResliceRequest request;
    request.size = QSize(static_cast<int>(std::lround(camera_.viewportWidth())),
                         static_cast<int>(std::lround(camera_.viewportHeight())));
    request.plane = currentPlane();
    request.camera = camera_;
    if (imageNode_ != nullptr && imageNode_->image() != nullptr &&
        navigator_.currentPlane().has_value()) {
        const Image& image = *imageNode_->image();
        request.image = &image;
        request.levelWindow =
            imageNode_->get<LevelWindow>("levelwindow", LevelWindow::forImage(image));
        request.lookupTable = imageNode_->get<LookupTable>("LookupTable", LookupTable{});
        request.interpolation = Reslicer::interpolationFor(image.geometry(), request.plane);
        request.slabMethod = slabMethodFromId(planeNode_->get<int>(kThickSlices, 0));
        request.slabHalfSamples = planeNode_->get<int>(kThickSlicesNum, 0);
    }
    picture_ = Reslicer::reslice(request, std::move(picture_));
}

}  // namespace velk::img
