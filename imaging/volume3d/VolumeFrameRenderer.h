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
class vtkVolume;

namespace velk::img {

class VolumeRayCaster;

// Draws frames of the 3D view off screen: a GL context of its own on a surface made on the
// GUI thread, a VTK render window answered from that context, and a volume of its own fed
// from each request. Create, use and destroy it on one thread; it may be a worker's.
class VolumeFrameRenderer {
public:
    // Without a mapper it takes VTK's smart mapper on a real GPU, and our own CPU ray caster
    // on software GL.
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

    QOffscreenSurface& surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> window_;
    vtkSmartPointer<vtkRenderer> renderer_;
    vtkSmartPointer<vtkVolume> volume_;
    vtkSmartPointer<vtkVolumeMapper> mapper_;
    // On software GL instead of the mapper.
    std::unique_ptr<VolumeRayCaster> caster_;
    vtkSmartPointer<vtkImageData> imageData_;
    ImagePtr image_;
};

}  // namespace velk::img
