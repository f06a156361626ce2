/*
 * Keeps a VTK volume pipeline in step with one data node. Attaching a node, or a relevant change
 * in it, leads to a single synchronising pass that copies image, visibility, blend mode, shading
 * and transfer function, then runs the changed callback. The image and the transfer function are
 * remembered, so that they are rebuilt only when a different one arrives. Within a pass the image
 * goes first, because the fallback transfer function is derived from its range.
 */
#include "imaging/volume3d/VolumeRenderScene.h"

#include "imaging/core/TransferFunctionPresets.h"
#include "imaging/volume3d/VtkVolumeData.h"

#include <vtkColorTransferFunction.h>
#include <vtkImageData.h>
#include <vtkPiecewiseFunction.h>
#include <vtkRenderer.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkVolume.h>
#include <vtkVolumeProperty.h>

namespace velk::img {

namespace {

// A single slice has no depth to cast rays through, so such an image is held but not shown.
bool isVolumetric(const Image& image) {
    return image.dims()[2] > 1;
}

}  // namespace

VolumeRenderScene::VolumeRenderScene()
    : renderer_(vtkSmartPointer<vtkRenderer>::New()),
      volume_(vtkSmartPointer<vtkVolume>::New()),
      mapper_(vtkSmartPointer<vtkSmartVolumeMapper>::New()),
      property_(vtkSmartPointer<vtkVolumeProperty>::New()) {
    renderer_->GradientBackgroundOn();
    renderer_->SetBackground(0.02, 0.03, 0.05);
    renderer_->SetBackground2(0.14, 0.20, 0.30);
    property_->SetInterpolationTypeToLinear();
    property_->ShadeOn();
    volume_->SetMapper(mapper_);
    volume_->SetProperty(property_);
    volume_->SetVisibility(false);
    renderer_->AddVolume(volume_);
}

VolumeRenderScene::~VolumeRenderScene() {
    // Detaching runs a last synchronising pass, changed callback included, so whatever that
    // callback uses must still exist here.
    setDataNode(nullptr);
}

void VolumeRenderScene::setDataNode(DataNodePtr node) {
    // The old subscription goes before the node is replaced, so the previous node can no longer
    // trigger a pass on this scene.
    subscription_.reset();
    node_ = std::move(node);
    if (node_) {
        subscription_ = node_->subscribe([this](const NodeChange& change) {
            // The 2D views' level window, table and slab do not show here.
            if (change.kind == ChangeKind::Voxels || change.kind == ChangeKind::VolumeRendering) {
                synchronise();
            }
        });
    }
    // Copies the new node's present state at once instead of waiting for its first change; for
    // null this hides the volume and drops the image.
    synchronise();
}

void VolumeRenderScene::synchronise() {
    const ImagePtr image = node_ ? node_->image() : nullptr;
    setImage(image);
    // A non-null image implies a non-null node, so the node needs no check of its own here or in
    // the block below.
    const bool shown = image && isVolumetric(*image) && node_->get<bool>(kVolumeRendering, false);
    volume_->SetVisibility(shown);
    if (image) {
        const int blend = node_->get<int>(kBlendMode, 0);
        // A mode outside 0 to 3 falls back to compositing: a stored 7 is set as 0.
        mapper_->SetBlendMode(blend >= 0 && blend <= 3 ? blend : 0);
        property_->SetAmbient(node_->get<float>(kAmbient, 0.25f));
        property_->SetDiffuse(node_->get<float>(kDiffuse, 0.65f));
        property_->SetSpecular(node_->get<float>(kSpecular, 0.25f));
        property_->SetSpecularPower(node_->get<float>(kSpecularPower, 18.0f));
        setTransferFunction(node_->get<std::shared_ptr<const TransferFunction>>(kTransferFunction)
                                .value_or(nullptr));
    }
    if (changed_) {
        changed_();
    }
}

void VolumeRenderScene::setImage(const ImagePtr& image) {
    if (image == image_) {
        return;
    }
    image_ = image;
    // Forces the transfer function to be applied again even if the pointer is unchanged: two
    // images without a function of their own both pass null, yet their ranges may differ.
    transferFunctionApplied_ = false;
    if (!image_) {
        imageData_ = nullptr;
        mapper_->RemoveAllInputs();
        return;
    }
    imageData_ = sharedImageData(*image_);
    mapper_->SetInputData(imageData_);
    volume_->SetUserMatrix(placementMatrix(image_->geometry()));
}

// The flag is needed beside the pointer because null is a valid argument and also the initial
// value; comparing pointers alone would skip the first null. An image must be set before a null
// function is passed, as its scalar range is read.
void VolumeRenderScene::setTransferFunction(
    const std::shared_ptr<const TransferFunction>& function) {
    // Without a function of its own the node gets the generic one over its image's range.
    if (transferFunctionApplied_ && function == transferFunction_) {
        return;
    }
    transferFunction_ = function;
    transferFunctionApplied_ = true;
    const TransferFunction shown =
        function ? *function
                 : transferFunctionPreset(static_cast<int>(TransferFunctionMode::MrGeneric),
                                          image_->scalarRange());
    // Fresh VTK functions are filled and swapped in whole, so no points of the previous transfer
    // function linger.
    auto colour = vtkSmartPointer<vtkColorTransferFunction>::New();
    for (const auto& point : shown.colourPoints()) {
        colour->AddRGBPoint(point.x, point.r, point.g, point.b);
    }
    auto scalar = vtkSmartPointer<vtkPiecewiseFunction>::New();
    for (const auto& point : shown.scalarOpacityPoints()) {
        scalar->AddPoint(point.x, point.opacity);
    }
    auto gradient = vtkSmartPointer<vtkPiecewiseFunction>::New();
    for (const auto& point : shown.gradientOpacityPoints()) {
        gradient->AddPoint(point.x, point.opacity);
    }
    property_->SetColor(colour);
    property_->SetScalarOpacity(scalar);
    property_->SetGradientOpacity(gradient);
}

}  // namespace velk::img
