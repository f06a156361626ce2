/*
 * Copies a scene's state into a request that another thread can draw from. Nothing is locked while
 * snapshotOf() reads the scene piece by piece, so the scene must not change during the call. The
 * image is handed on as an ImagePtr, while the camera, property and placement become new objects.
 */
#include "imaging/volume3d/VolumeFrameRequest.h"

#include "imaging/volume3d/VolumeRenderScene.h"

#include <vtkColorTransferFunction.h>
#include <vtkPiecewiseFunction.h>

namespace velk::img {

namespace {

// DeepCopy of a volume property shares its functions; these copies share nothing.
vtkSmartPointer<vtkVolumeProperty> propertyCopy(vtkVolumeProperty* source) {
    auto copy = vtkSmartPointer<vtkVolumeProperty>::New();
    copy->DeepCopy(source);
    auto colour = vtkSmartPointer<vtkColorTransferFunction>::New();
    colour->DeepCopy(source->GetRGBTransferFunction());
    auto scalar = vtkSmartPointer<vtkPiecewiseFunction>::New();
    scalar->DeepCopy(source->GetScalarOpacity());
    auto gradient = vtkSmartPointer<vtkPiecewiseFunction>::New();
    gradient->DeepCopy(source->GetGradientOpacity());
    copy->SetColor(colour);
    copy->SetScalarOpacity(scalar);
    copy->SetGradientOpacity(gradient);
    return copy;
}

}  // namespace

// The limit itself counts as moving: 0.0001 is at rest, 1.0 is not.
bool isAtRest(double desiredUpdateRate) {
    return desiredUpdateRate < 1.0;
}

VolumeFrameRequest snapshotOf(const VolumeRenderScene& scene, QSize size,
                              double desiredUpdateRate) {
    // serial keeps its 0 here.
    VolumeFrameRequest request;
    request.size = size;
    request.desiredUpdateRate = desiredUpdateRate;
    request.image = scene.image();
    request.volumeVisible = scene.image() != nullptr && scene.volume()->GetVisibility() != 0;
    request.blendMode = scene.mapper()->GetBlendMode();
    request.camera = vtkSmartPointer<vtkCamera>::New();
    request.camera->DeepCopy(scene.renderer()->GetActiveCamera());
    request.property = propertyCopy(scene.volumeProperty());
    request.placement = vtkSmartPointer<vtkMatrix4x4>::New();
    // A volume without a user matrix leaves the new matrix at identity, so placement is never null
    // in a snapshot.
    if (vtkMatrix4x4* placement = scene.volume()->GetUserMatrix()) {
        request.placement->DeepCopy(placement);
    }
    scene.renderer()->GetBackground(request.background.data());
    scene.renderer()->GetBackground2(request.background2.data());
    return request;
}

}  // namespace velk::img
