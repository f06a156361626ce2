/*
 * Draws the three MPR slices with VTK, as a reference whose repaints can be timed against the
 * views' own. One vtkImageData, built on the image's own voxel buffer, feeds three windows, each
 * with its own plane, mapper and camera. show() only sets up a view's plane, camera and
 * interpolation, and render() draws it, so a timed change needs both. The image is neither copied
 * nor owned, and must outlive the object.
 */
#include "VtkSliceViews.h"

#include <vtkCamera.h>
#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkImageProperty.h>
#include <vtkImageResliceMapper.h>
#include <vtkImageSlice.h>
#include <vtkMatrix3x3.h>
#include <vtkPlane.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "BenchMedian.h"
#include "imaging/core/Image.h"
#include "imaging/core/LevelWindow.h"
#include "imaging/reslice/Reslicer.h"

namespace velk::bench {

namespace {

// How far in front of its plane a view's camera stands; the plane is all it sees.
constexpr double kCameraDistanceMm = 1000.0;

int VtkTypeOf(img::PixelType type) {
    switch (type) {
        case img::PixelType::Int16:
            return VTK_SHORT;
        case img::PixelType::UInt16:
            return VTK_UNSIGNED_SHORT;
        case img::PixelType::UInt8:
            return VTK_UNSIGNED_CHAR;
        case img::PixelType::Int32:
            return VTK_INT;
        case img::PixelType::Float32:
            return VTK_FLOAT;
    }
    // An unlisted type has to stop here, since the shared bytes would be read at the wrong width
    // or format under a guessed one.
    throw std::logic_error("unknown pixel type");
}

// The image's voxels, shared, in its geometry.
void ShareImage(const img::Image& image, vtkImageData* data) {
    const img::ImageGeometry& geometry = image.geometry();
    // CreateDataArray returns an array that already carries a reference for the caller. Take
    // adopts that reference without adding another, so the array is freed with its last user.
    vtkSmartPointer<vtkDataArray> scalars = vtkSmartPointer<vtkDataArray>::Take(
        vtkDataArray::CreateDataArray(VtkTypeOf(image.pixelType())));
    // VTK only reads the shared buffer (save = 1: it never frees it).
    scalars->SetVoidArray(const_cast<std::byte*>(image.data()),
                          static_cast<vtkIdType>(image.voxelCount()), 1);
    data->SetDimensions(static_cast<int>(geometry.dims()[0]), static_cast<int>(geometry.dims()[1]),
                        static_cast<int>(geometry.dims()[2]));
    data->SetSpacing(geometry.spacing().x, geometry.spacing().y, geometry.spacing().z);
    data->SetOrigin(geometry.origin().x, geometry.origin().y, geometry.origin().z);
    vtkNew<vtkMatrix3x3> direction;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) direction->SetElement(r, c, geometry.direction()(r, c));
    data->SetDirectionMatrix(direction);
    data->GetPointData()->SetScalars(scalars);
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

VtkSliceViews::VtkSliceViews(const img::Image& image, const img::LevelWindow& levelWindow,
                             const ViewShots& views)
    : image_(image) {
    ShareImage(image, data_);
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        Window& w = windows_[i];
        w.plane = vtkSmartPointer<vtkPlane>::New();
        w.mapper = vtkSmartPointer<vtkImageResliceMapper>::New();
        w.mapper->SetInputData(data_);
        w.mapper->SetSlicePlane(w.plane);
        // With this and the next setting off, the mapper cuts along the plane given above instead
        // of deriving one from the camera; show() therefore has to set both.
        w.mapper->SliceFacesCameraOff();
        w.mapper->SliceAtFocalPointOff();
        // Our views never trade quality for speed while the pointer moves.
        w.mapper->AutoAdjustImageQualityOff();
        w.slice = vtkSmartPointer<vtkImageSlice>::New();
        w.slice->SetMapper(w.mapper);
        w.slice->GetProperty()->SetColorWindow(levelWindow.window());
        w.slice->GetProperty()->SetColorLevel(levelWindow.level());
        w.renderer = vtkSmartPointer<vtkRenderer>::New();
        w.renderer->AddViewProp(w.slice);
        w.renderer->GetActiveCamera()->ParallelProjectionOn();
        w.window = vtkSmartPointer<vtkRenderWindow>::New();
        w.window->AddRenderer(w.renderer);
        // The size is fixed here and show() does not change it, so later shots of this view need
        // the same viewport size to keep their scale.
        w.window->SetSize(static_cast<int>(views[i].camera.viewportWidth()),
                          static_cast<int>(views[i].camera.viewportHeight()));
        w.window->SetWindowName("velk-bench-vtk-slice");
        // Side by side, so that no window hides part of another.
        w.window->SetPosition(static_cast<int>(i) * w.window->GetSize()[0], 0);
        // The plane and camera must be set before the first draw. Rendering here also puts window
        // creation and first-use work before any timing.
        show(static_cast<int>(i), views[i]);
        w.window->Render();
    }
}

VtkSliceViews::~VtkSliceViews() {
    for (Window& w : windows_) w.window->Finalize();
}

void VtkSliceViews::show(int view, const ViewShot& shot) {
    // at() throws std::out_of_range for an index outside 0 to 2; a negative one converts to a huge
    // unsigned value and is caught as well.
    Window& w = windows_.at(view);
    const img::PlaneGeometry& plane = shot.plane;
    const img::Vec3 focal = plane.unmap(shot.camera.centre());
    const img::Vec3 normal = plane.normal();
    w.plane->SetOrigin(focal.x, focal.y, focal.z);
    w.plane->SetNormal(normal.x, normal.y, normal.z);
    // Our display's x runs along u and its y along v, seen from the normal's side.
    vtkCamera* camera = w.renderer->GetActiveCamera();
    const img::Vec3 eye = focal + normal * kCameraDistanceMm;
    camera->SetFocalPoint(focal.x, focal.y, focal.z);
    camera->SetPosition(eye.x, eye.y, eye.z);
    camera->SetViewUp(plane.v().x, plane.v().y, plane.v().z);
    // VTK's parallel scale is half the visible height in world units: 800 pixels at a zoom of 4
    // pixels per mm show 200 mm, which gives a scale of 100.
    camera->SetParallelScale(shot.camera.viewportHeight() / shot.camera.zoom() / 2.0);
    // The eye is 1000 mm from the plane, so a range of 990 to 1010 mm keeps the slice in view with
    // 10 mm on either side.
    camera->SetClippingRange(kCameraDistanceMm - 10.0, kCameraDistanceMm + 10.0);
    vtkImageProperty* property = w.slice->GetProperty();
    // Asked again for each shot, because the answer depends on the plane as well as on the image.
    if (img::Reslicer::interpolationFor(image_.geometry(), plane) == img::Interpolation::Nearest)
        property->SetInterpolationTypeToNearest();
    else
        property->SetInterpolationTypeToLinear();
}

void VtkSliceViews::render(int view) {
    windows_.at(view).window->Render();
}

QImage VtkSliceViews::picture(int view) {
    vtkRenderWindow* window = windows_.at(view).window;
    const int* size = window->GetSize();
    QImage picture(size[0], size[1], QImage::Format_RGBA8888);
    window->Render();
    unsigned char* pixels = window->GetRGBACharPixelData(0, 0, size[0] - 1, size[1] - 1, 0);
    // VTK's rows run bottom-up.
    for (int row = 0; row < size[1]; ++row)
        std::memcpy(picture.scanLine(size[1] - 1 - row), pixels + std::size_t{4} * size[0] * row,
                    std::size_t{4} * size[0]);
    delete[] pixels;
    return picture;
}

double TimeVtkRepaints(VtkSliceViews& vtk, const std::vector<ViewShots>& repetitions,
                       const std::vector<int>& changed, const std::vector<int>& drawn,
                       int warmUps) {
    // The changed views are all set before the first draw, and the clock covers both steps. The
    // indices in both lists select a window, and those in changed select the shot too.
    auto once = [&](const ViewShots& shots) {
        const auto start = std::chrono::steady_clock::now();
        for (const int view : changed) vtk.show(view, shots[view]);
        for (const int view : drawn) vtk.render(view);
        return Ms(std::chrono::steady_clock::now() - start);
    };
    // The index wraps when there are more warm-ups than repetitions: 5 warm-ups over 3 repetitions
    // replay 0, 1, 2, 0, 1. The list of repetitions must not be empty.
    for (int w = 0; w < warmUps; ++w) once(repetitions[w % repetitions.size()]);
    std::vector<double> times;
    for (const ViewShots& shots : repetitions) times.push_back(once(shots));
    return MedianOf(times);
}

}  // namespace velk::bench
