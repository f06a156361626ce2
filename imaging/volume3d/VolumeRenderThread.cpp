#include "imaging/volume3d/VolumeRenderThread.h"

#include "imaging/volume3d/VolumeFrameRenderer.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <exception>

namespace velk::img {

bool VolumeRenderThread::isSupported() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           QOpenGLContext::supportsThreadedOpenGL();
}

VolumeRenderThread::VolumeRenderThread(std::function<void(VolumeFrame)> delivered)
    : delivered_(std::move(delivered)), surface_(std::make_unique<QOffscreenSurface>()) {
    // A surface must be made on the GUI thread; the context that draws on it is the thread's.
    surface_->setFormat(VolumeFrameRenderer::surfaceFormat());
    surface_->create();
    thread_ = std::thread([this] { run(); });
}

VolumeRenderThread::~VolumeRenderThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    thread_.join();
}

void VolumeRenderThread::request(VolumeFrameRequest request) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(request);
    }
    wake_.notify_one();
}

void VolumeRenderThread::run() {
    // An exception leaving a thread ends the process: a volume too large to draw ends the
    // drawing instead, and the view stays without a picture.
    try {
        drawUntilStopped();
    } catch (const std::exception&) {
        state_ = State::Failed;
    }
}

void VolumeRenderThread::drawUntilStopped() {
    VolumeFrameRenderer renderer(*surface_);
    if (!surface_->isValid() || !renderer.initialize()) {
        state_ = State::Failed;
        return;
    }
    state_ = State::Rendering;
    for (;;) {
        VolumeFrameRequest request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) {
                return;
            }
            request = std::move(*pending_);
            pending_.reset();
        }
        VolumeFrame frame{request.serial, renderer.render(request)};
        // Queued to this object, so a frame still on its way when the thread stops is dropped
        // with it.
        QMetaObject::invokeMethod(
            this, [this, frame = std::move(frame)]() mutable { delivered_(std::move(frame)); },
            Qt::QueuedConnection);
    }
}

}  // namespace velk::img
