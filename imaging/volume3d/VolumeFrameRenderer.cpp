/*
 * Turns a frame request into an image by one of two routes, settled when initialize() has a
 * current context to ask: VTK drawing into a Qt framebuffer that is read back, or the CPU ray
 * caster, which needs no GL while it paints. A non-null window_ marks a successful initialize(),
 * and render() and the destructor both go by it. On the VTK route render() makes the context
 * current, applies the request to the long-lived renderer, volume and mapper, binds the
 * framebuffer and only then lets VTK draw.
 */
#include "imaging/volume3d/VolumeFrameRenderer.h"

#include "imaging/volume3d/VolumeRayCaster.h"
#include "imaging/volume3d/VtkVolumeData.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkImageData.h>
#include <vtkOpenGLState.h>
#include <vtkRenderer.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkVolume.h>
#include <vtkVolumeMapper.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <utility>

namespace velk::img {

namespace {

// llvmpipe and its kin: the GPU ray cast there is a shader run on the CPU, two to three times
// slower than a ray cast on the CPU, and VTK's CPU ray cast keeps shading gradients of three
// bytes a voxel beside the volume.
bool isSoftwareRenderer(QOpenGLContext& context) {
    // Asks whichever context is current, so the caller must have made this one current. A null
    // name becomes an empty string, matches nothing and counts as a real GPU.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name != nullptr ? name : "").toLower();
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software"}) {
        if (renderer.contains(QLatin1String(software))) {
            return true;
        }
    }
    return false;
}

// Hangs a callable on a window event. The command owns the heap copy of the handler and deletes it
// when it dies itself; the window's reference keeps the command alive after this function returns.
template <typename Handler>
void observe(vtkGenericOpenGLRenderWindow* window, unsigned long event, Handler handler) {
    auto command = vtkSmartPointer<vtkCallbackCommand>::New();
    command->SetClientData(new Handler(std::move(handler)));
    command->SetClientDataDeleteCallback([](void* data) { delete static_cast<Handler*>(data); });
    command->SetCallback([](vtkObject*, unsigned long, void* data, void* callData) {
        (*static_cast<Handler*>(data))(callData);
    });
    window->AddObserver(event, command);
}

}  // namespace

QSurfaceFormat VolumeFrameRenderer::surfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSamples(0);
    return format;
}

// Touches no GL, so the context can wait for initialize(). The volume joins the renderer without a
// mapper, which initialize() supplies on the VTK route.
VolumeFrameRenderer::VolumeFrameRenderer(QOffscreenSurface& surface,
                                         vtkSmartPointer<vtkVolumeMapper> mapper)
    : surface_(surface),
      renderer_(vtkSmartPointer<vtkRenderer>::New()),
      volume_(vtkSmartPointer<vtkVolume>::New()),
      mapper_(std::move(mapper)) {
    renderer_->GradientBackgroundOn();
    renderer_->AddVolume(volume_);
}

VolumeFrameRenderer::~VolumeFrameRenderer() {
    // GL objects can only be freed while their context is current and alive, so the window and the
    // framebuffer go first, the context last. After a failed initialize() there is no window and
    // nothing to free.
    if (window_) {
        makeCurrent();
        window_->Finalize();
        window_ = nullptr;
        framebuffer_.reset();
        context_->doneCurrent();
    }
}

// Calling it again after success does nothing; after a failure window_ and context_ are null
// again, so it can be retried.
bool VolumeFrameRenderer::initialize() {
    if (window_) {
        return true;
    }
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(surfaceFormat());
    if (!context_->create() || !context_->makeCurrent(&surface_)) {
        context_.reset();
        return false;
    }
    chooseMapper();
    if (mapper_) {
        volume_->SetMapper(mapper_);
    }

    window_ = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    // The context belongs to context_; the window only borrows it.
    window_->SetOwnContext(false);
    window_->SetMultiSamples(0);
    // Render() ends by copying its result into whichever framebuffer is bound, which is why
    // render() binds framebuffer_ just before.
    window_->SetFrameBlitModeToBlitToCurrent();
    // The generic window has no context to ask, so it puts its questions as events. Answers go
    // back through the call data, whose type depends on the event: a bool for "is current", an int
    // for the two below.
    observe(window_, vtkCommand::WindowMakeCurrentEvent, [this](void*) { makeCurrent(); });
    observe(window_, vtkCommand::WindowIsCurrentEvent, [this](void* current) {
        *static_cast<bool*>(current) = QOpenGLContext::currentContext() == context_.get();
    });
    observe(window_, vtkCommand::WindowSupportsOpenGLEvent,
            [](void* supports) { *static_cast<int*>(supports) = 1; });
    observe(window_, vtkCommand::WindowIsDirectEvent,
            [](void* direct) { *static_cast<int*>(direct) = 1; });
    // No widget will ever report this window as shown, and the generic window skips rendering
    // until it is told that it is ready.
    window_->SetMapped(1);
    window_->SetReadyForRendering(true);
    window_->AddRenderer(renderer_);
    if (!window_->InitializeFromCurrentContext()) {
        window_ = nullptr;
        context_->doneCurrent();
        context_.reset();
        return false;
    }
    return true;
}

// A mapper given to the constructor wins, even on software GL. Afterwards either mapper_ or
// caster_ is set, and render() picks its route by caster_.
void VolumeFrameRenderer::chooseMapper() {
    if (mapper_) {
        return;
    }
    if (isSoftwareRenderer(*context_)) {
        caster_ = std::make_unique<VolumeRayCaster>();
        return;
    }
    mapper_ = vtkSmartPointer<vtkSmartVolumeMapper>::New();
}

void VolumeFrameRenderer::makeCurrent() {
    if (QOpenGLContext::currentContext() != context_.get()) {
        context_->makeCurrent(&surface_);
    }
}

void VolumeFrameRenderer::apply(const VolumeFrameRequest& request) {
    // Compared by pointer: the VTK data is fetched again only when the request names another
    // image, not when voxels change in place.
    if (request.image != image_) {
        image_ = request.image;
        imageData_ = image_ ? sharedImageData(*image_) : nullptr;
        if (imageData_) {
            mapper_->SetInputData(imageData_);
        } else {
            mapper_->RemoveAllInputs();
        }
    }
    // Without data the volume is hidden as well, so the frame shows the background alone.
    volume_->SetVisibility(request.volumeVisible && imageData_ != nullptr);
    mapper_->SetBlendMode(request.blendMode);
    volume_->SetProperty(request.property);
    volume_->SetUserMatrix(request.placement);
    renderer_->SetActiveCamera(request.camera);
    renderer_->SetBackground(request.background.data());
    renderer_->SetBackground2(request.background2.data());
    // Comes after the input, visibility, placement and camera, since the range is computed from
    // all of them. It writes to the request's camera, which is a copy and not the scene's.
    renderer_->ResetCameraClippingRange();
    window_->SetSize(request.size.width(), request.size.height());
    window_->SetDesiredUpdateRate(request.desiredUpdateRate);
}

QImage VolumeFrameRenderer::render(const VolumeFrameRequest& request) {
    if (!window_ || request.size.isEmpty()) {
        return {};
    }
    if (caster_) {
        return caster_->render(request);
    }
    makeCurrent();
    apply(request);
    if (!framebuffer_ || framebuffer_->size() != request.size) {
        // Colour only: VTK draws into framebuffers of its own and blits the result here.
        QOpenGLFramebufferObjectFormat format;
        format.setInternalTextureFormat(GL_RGB8);
        framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(request.size, format);
    }
    framebuffer_->bind();
    // Qt bound the framebuffer behind VTK's state cache.
    window_->GetState()->Reset();
    window_->Render();
    // GL keeps the bottom row first; true flips the picture so that the top row leads.
    return framebuffer_->toImage(true);
}

}  // namespace velk::img
