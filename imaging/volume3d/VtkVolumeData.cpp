/*
 * Presents an image to VTK as two parts that belong together: voxels on an axis-aligned grid at
 * the origin, and a matrix that places this grid in the world.
 */
#include "imaging/volume3d/VtkVolumeData.h"

#include <vtkAOSDataArrayTemplate.h>
#include <vtkPointData.h>

namespace velk::img {

namespace {

template <typename T>
vtkSmartPointer<vtkDataArray> sharedScalars(const Image& image) {
    auto array = vtkSmartPointer<vtkAOSDataArrayTemplate<T>>::New();
    // The final 1 passed to SetArray tells VTK not to free the buffer, which still belongs to the
    // image.
    array->SetNumberOfComponents(1);
    // VTK's array API is not const-correct; the mappers only read the scalars.
    array->SetArray(const_cast<T*>(image.voxels<T>()), static_cast<vtkIdType>(image.voxelCount()),
                    1);
    array->SetName("scalars");
    return array;
}

}  // namespace

vtkSmartPointer<vtkImageData> sharedImageData(const Image& image) {
    auto data = vtkSmartPointer<vtkImageData>::New();
    const auto& dims = image.dims();
    data->SetDimensions(dims[0], dims[1], dims[2]);
    const Vec3& spacing = image.geometry().spacing();
    data->SetSpacing(spacing.x, spacing.y, spacing.z);
    // The image's real origin is in placementMatrix; setting it here as well would apply it twice.
    data->SetOrigin(0.0, 0.0, 0.0);
    // Turns the runtime pixel type into the template argument, so the VTK array has the voxels'
    // own type.
    auto scalars = withPixelType(
        image.pixelType(), [&image]<typename T>(const T*) { return sharedScalars<T>(image); });
    data->GetPointData()->SetScalars(scalars);
    return data;
}

// Spacing is left out because the grid already has it. With no rotation and an origin of (10, 20,
// 30), the point (1, 2, 3) goes to (11, 22, 33). The bottom row keeps the 0, 0, 0, 1 of a new
// matrix.
vtkSmartPointer<vtkMatrix4x4> placementMatrix(const ImageGeometry& geometry) {
    auto matrix = vtkSmartPointer<vtkMatrix4x4>::New();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            matrix->SetElement(row, column, geometry.direction()(row, column));
        }
        matrix->SetElement(row, 3, geometry.origin()[row]);
    }
    return matrix;
}

}  // namespace velk::img
