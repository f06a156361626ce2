#pragma once

#include <vtkNew.h>
#include <vtkSmartPointer.h>
#include <QImage>

#include <array>
#include <vector>

#include "MprViews.h"

class vtkImageData;
class vtkImageSlice;
class vtkImageResliceMapper;
class vtkPlane;
class vtkRenderWindow;
class vtkRenderer;

namespace velk::img {
class Image;
class LevelWindow;
}  // namespace velk::img

namespace velk::bench {

// The reference for the MPR views' repaints: VTK drawing the same three slices, each a
// vtkImageSlice with a vtkImageResliceMapper in its own vtkRenderWindow of the view's size on
// the same X server, with the same level window and the interpolation the view would use.
class VtkSliceViews {
public:
    VtkSliceViews(const img::Image& image, const img::LevelWindow& levelWindow,
                  const ViewShots& views);
    ~VtkSliceViews();

    // Shows the view's plane through that view's camera.
    void show(int view, const ViewShot& shot);
    // Draws the view into its window, to the end of the buffer swap.
    void render(int view);
    // What the view's window shows now.
    QImage picture(int view);

private:
    struct Window {
        vtkSmartPointer<vtkRenderWindow> window;
        vtkSmartPointer<vtkRenderer> renderer;
        vtkSmartPointer<vtkImageSlice> slice;
        vtkSmartPointer<vtkImageResliceMapper> mapper;
        vtkSmartPointer<vtkPlane> plane;
    };

    const img::Image& image_;
    vtkNew<vtkImageData> data_;
    std::array<Window, 3> windows_;
};

// Median milliseconds of VTK redrawing the views after the repetitions' changes: for each
// repetition, the changed views show their new shots and the drawn views render. Warm-ups
// replay the first repetitions.
double TimeVtkRepaints(VtkSliceViews& vtk, const std::vector<ViewShots>& repetitions,
                       const std::vector<int>& changed, const std::vector<int>& drawn, int warmUps);

}  // namespace velk::bench
