#pragma once

#include "imaging/core/Image.h"
#include "imaging/volume3d/VolumeFrameRequest.h"

#include <vtkSmartPointer.h>
#include <vtkVolumeMapper.h>

#include <QImage>
#include <QSurfaceFormat>
#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class vtkGenericOpenGLRenderWindow;
class vtkImageData;
class vtkRenderer;
class vtkSmartVolumeMapper;
class vtkVolume;

namespace velk::img {

// Draws frames of the 3D view off screen: a GL context of its own on a surface made on the
// GUI thread, a VTK render window answered from that context, and a volume of its own fed
// from each request. Create, use and destroy it on one thread; it may be a worker's.
class VolumeFrameRenderer {
public:
    // Without a mapper it takes VTK's smart mapper: the GPU ray cast, but on software GL the
    // CPU ray cast for every frame that one can draw.
    explicit VolumeFrameRenderer(QOffscreenSurface& surface,
                                 vtkSmartPointer<vtkVolumeMapper> mapper = nullptr);
    ~VolumeFrameRenderer();
    VolumeFrameRenderer(const VolumeFrameRenderer&) = delete;
    VolumeFrameRenderer& operator=(const VolumeFrameRenderer&) = delete;

    // The VTK surface format: a 3.2 core context with depth and stencil.
    static QSurfaceFormat surfaceFormat();

    // Makes the context and the window; false when there is no GL to draw with.
    bool initialize();
    // The request's picture, top row first; a null image before a successful initialize().
    QImage render(const VolumeFrameRequest& request);

private:
    void makeCurrent();
    void apply(const VolumeFrameRequest& request);
    void chooseMapper();
    void chooseRenderMode(const VolumeFrameRequest& request);

    QOffscreenSurface& surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> window_;
    vtkSmartPointer<vtkRenderer> renderer_;
    vtkSmartPointer<vtkVolume> volume_;
    vtkSmartPointer<vtkVolumeMapper> mapper_;
    // On software GL: the mapper, told per frame whether VTK's CPU ray cast draws it.
    vtkSmartPointer<vtkSmartVolumeMapper> cpuFallback_;
    vtkSmartPointer<vtkImageData> imageData_;
    ImagePtr image_;
};

}  // namespace velk::img
