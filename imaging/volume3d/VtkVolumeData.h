#pragma once

#include "imaging/core/Image.h"

#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkSmartPointer.h>

namespace velk::img {

// A vtkImageData over the image's own voxel buffer, in index space scaled by the spacing: no
// voxel is copied. The caller keeps the image alive while VTK holds the data.
vtkSmartPointer<vtkImageData> sharedImageData(const Image& image);

// Index space scaled by the spacing, turned and moved into the world: origin + R * p.
vtkSmartPointer<vtkMatrix4x4> placementMatrix(const ImageGeometry& geometry);

}  // namespace velk::img
