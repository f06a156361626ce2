/*
 * Runs a VTK render window inside a GL context that Qt owns. initialize() creates the window and
 * hooks up handlers through which VTK asks about the context or makes it current; render() then
 * draws with it until release() drops it. While window_ is null, resize, render and release do
 * nothing.
 */
#include "imaging/volume3d/VtkWidgetBridge.h"

#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkOpenGLState.h>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace velk::img {

VtkWidgetBridge::VtkWidgetBridge(QOpenGLWidget& widget) : widget_(widget) {}

VtkWidgetBridge::~VtkWidgetBridge() = default;

bool VtkWidgetBridge::displayAvailable() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool VtkWidgetBridge::initialize() {
    // A repeated call keeps the existing window and reports true; without a display or a context
    // it reports false.
    if (window_ || !displayAvailable() || widget_.context() == nullptr) {
        return window_ != nullptr;
    }
    window_ = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    // The context belongs to the widget, so VTK must neither create nor destroy one.
    window_->SetOwnContext(false);
    window_->SetMultiSamples(0);
    window_->SetFrameBlitModeToBlitToCurrent();
    // The handlers have to be in place before InitializeFromCurrentContext, since VTK puts its
    // questions about the context through these events.
    window_->AddObserver(vtkCommand::WindowMakeCurrentEvent, this, &VtkWidgetBridge::makeCurrent);
    window_->AddObserver(vtkCommand::WindowIsCurrentEvent, this, &VtkWidgetBridge::isCurrent);
    window_->AddObserver(vtkCommand::WindowSupportsOpenGLEvent, this,
                         &VtkWidgetBridge::supportsOpenGL);
    window_->AddObserver(vtkCommand::WindowIsDirectEvent, this, &VtkWidgetBridge::isDirect);
    window_->SetMapped(1);
    window_->SetReadyForRendering(true);
    if (!window_->InitializeFromCurrentContext()) {
        // Back to null, so the other methods stay idle and a later initialize() can try again.
        window_ = nullptr;
        return false;
    }
    return true;
}

void VtkWidgetBridge::resize(int width, int height) {
    if (window_) {
        window_->SetSize(width, height);
    }
}

void VtkWidgetBridge::render() {
    if (!window_) {
        return;
    }
    // Qt's painting changed GL state behind VTK's cache, the bound framebuffer included.
    window_->GetState()->Reset();
    window_->Render();
}

void VtkWidgetBridge::release() {
    if (window_) {
        window_->Finalize();
        // The next context (the widget moved to another window) needs a window of its own.
        window_ = nullptr;
    }
}

void VtkWidgetBridge::makeCurrent(vtkObject*, unsigned long, void*) {
    // The context on its own surface: QOpenGLWidget::makeCurrent() would also bind the
    // widget's framebuffer under VTK's feet.
    QOpenGLContext* context = widget_.context();
    // The widget has no context before it is initialized.
    if (context != nullptr) {
        context->makeCurrent(context->surface());
    }
}

// VTK passes a bool for this question but an int for the two below; the casts must match what it
// passes.
void VtkWidgetBridge::isCurrent(vtkObject*, unsigned long, void* callData) {
    *static_cast<bool*>(callData) =
        widget_.context() != nullptr && QOpenGLContext::currentContext() == widget_.context();
}

void VtkWidgetBridge::supportsOpenGL(vtkObject*, unsigned long, void* callData) {
    *static_cast<int*>(callData) = 1;
}

void VtkWidgetBridge::isDirect(vtkObject*, unsigned long, void* callData) {
    *static_cast<int*>(callData) = 1;
}

}  // namespace velk::img
