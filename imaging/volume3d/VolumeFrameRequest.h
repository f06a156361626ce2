#pragma once

#include "imaging/core/Image.h"

#include <vtkCamera.h>
#include <vtkMatrix4x4.h>
#include <vtkSmartPointer.h>
#include <vtkVolumeProperty.h>

#include <QSize>
#include <array>
#include <cstdint>

namespace velk::img {

class VolumeRenderScene;

// Everything a frame of the 3D view depends on, copied out of the scene so that another
// thread can draw it while the scene goes on changing: no VTK object in here is shared.
struct VolumeFrameRequest {
    std::uint64_t serial = 0;
    QSize size;  // device pixels
    // The interactor's wish: high while the camera turns, which lets the mapper sample coarser.
    double desiredUpdateRate = 0.0001;
    ImagePtr image;
    bool volumeVisible = false;
    int blendMode = 0;
    vtkSmartPointer<vtkCamera> camera;
    vtkSmartPointer<vtkVolumeProperty> property;
    vtkSmartPointer<vtkMatrix4x4> placement;
    std::array<double, 3> background{};
    std::array<double, 3> background2{};
};

// Below VTK's interactive rate of 1 frame a second a frame is drawn at full quality; above it
// the camera is moving and speed beats detail.
bool isAtRest(double desiredUpdateRate);

// The scene as it is now, for a frame of size pixels.
VolumeFrameRequest snapshotOf(const VolumeRenderScene& scene, QSize size, double desiredUpdateRate);

}  // namespace velk::img
