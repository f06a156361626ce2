#include "imaging/volume3d/VolumeView3D.h"

#include "imaging/volume3d/VolumeRenderScene.h"
#include "imaging/volume3d/VtkWidgetBridge.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkRenderer.h>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

namespace velk::img {

namespace {

// VTK's OpenGL2 backend needs a 3.2 core context with depth.
QSurfaceFormat vtkSurfaceFormat() {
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

}  // namespace

VolumeView3D::VolumeView3D(QWidget* parent)
    : QOpenGLWidget(parent),
      scene_(std::make_unique<VolumeRenderScene>()),
      bridge_(std::make_unique<VtkWidgetBridge>(*this)) {
    setFormat(vtkSurfaceFormat());
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    scene_->setChangedCallback([this] { update(); });
}

VolumeView3D::~VolumeView3D() {
    scene_->setChangedCallback({});
    // The base destructor drops the context after the bridge is gone.
    disconnect(contextDestroyed_);
    if (context() != nullptr) {
        makeCurrent();
        releaseGraphics();
        doneCurrent();
    }
}

void VolumeView3D::setDataNode(DataNodePtr node) {
    scene_->setDataNode(std::move(node));
}

const DataNodePtr& VolumeView3D::dataNode() const {
    return scene_->dataNode();
}

vtkRenderer* VolumeView3D::renderer() const {
    return scene_->renderer();
}

bool VolumeView3D::isRenderingAvailable() const {
    return bridge_->renderWindow() != nullptr;
}

void VolumeView3D::initializeGL() {
    if (!bridge_->initialize()) {
        return;
    }
    contextDestroyed_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseGraphics();
        doneCurrent();
    });
    vtkGenericOpenGLRenderWindow* window = bridge_->renderWindow();
    window->AddRenderer(scene_->renderer());
    const qreal ratio = devicePixelRatioF();
    bridge_->resize(qRound(width() * ratio), qRound(height() * ratio));

    auto* interactor = vtkGenericRenderWindowInteractor::New();
    interactor->SetRenderWindow(window);
    auto style = vtkSmartPointer<vtkInteractorStyleTrackballCamera>::New();
    interactor->SetInteractorStyle(style);
    // The interactor asks for frames; the widget draws them on its next paint.
    interactor->EnableRenderOff();
    auto repaint = vtkSmartPointer<vtkCallbackCommand>::New();
    repaint->SetClientData(this);
    repaint->SetCallback([](vtkObject*, unsigned long, void* view, void*) {
        static_cast<VolumeView3D*>(view)->update();
    });
    interactor->AddObserver(vtkCommand::RenderEvent, repaint);
    interactor->Initialize();
    interactor_ = interactor;
}

void VolumeView3D::releaseGraphics() {
    if (interactor_ != nullptr) {
        interactor_->SetRenderWindow(nullptr);
        interactor_->Delete();
        interactor_ = nullptr;
    }
    bridge_->release();
}

void VolumeView3D::resizeGL(int width, int height) {
    bridge_->resize(width, height);
    if (interactor_ != nullptr) {
        interactor_->SetSize(width, height);
    }
}

void VolumeView3D::paintGL() {
    bridge_->render();
}

void VolumeView3D::setEventPosition(const QPointF& position, Qt::KeyboardModifiers modifiers) {
    const qreal ratio = devicePixelRatioF();
    interactor_->SetEventInformationFlipY(
        qRound(position.x() * ratio), qRound(position.y() * ratio),
        (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::ShiftModifier) != 0);
}

void VolumeView3D::forwardMouse(QMouseEvent* event, unsigned long vtkEvent) {
    if (interactor_ == nullptr) {
        return;
    }
    setEventPosition(event->position(), event->modifiers());
    interactor_->InvokeEvent(vtkEvent, event);
    event->accept();
}

namespace {

unsigned long pressEventOf(Qt::MouseButton button, bool press) {
    switch (button) {
        case Qt::LeftButton:
            return press ? vtkCommand::LeftButtonPressEvent : vtkCommand::LeftButtonReleaseEvent;
        case Qt::MiddleButton:
            return press ? vtkCommand::MiddleButtonPressEvent
                         : vtkCommand::MiddleButtonReleaseEvent;
        case Qt::RightButton:
            return press ? vtkCommand::RightButtonPressEvent : vtkCommand::RightButtonReleaseEvent;
        default:
            return vtkCommand::NoEvent;
    }
}

}  // namespace

void VolumeView3D::mousePressEvent(QMouseEvent* event) {
    if (const unsigned long vtkEvent = pressEventOf(event->button(), true);
        vtkEvent != vtkCommand::NoEvent) {
        forwardMouse(event, vtkEvent);
    }
}

void VolumeView3D::mouseReleaseEvent(QMouseEvent* event) {
    if (const unsigned long vtkEvent = pressEventOf(event->button(), false);
        vtkEvent != vtkCommand::NoEvent) {
        forwardMouse(event, vtkEvent);
    }
}

void VolumeView3D::mouseMoveEvent(QMouseEvent* event) {
    forwardMouse(event, vtkCommand::MouseMoveEvent);
}

void VolumeView3D::wheelEvent(QWheelEvent* event) {
    if (interactor_ == nullptr || event->angleDelta().y() == 0) {
        return;
    }
    setEventPosition(event->position(), event->modifiers());
    interactor_->InvokeEvent(event->angleDelta().y() > 0 ? vtkCommand::MouseWheelForwardEvent
                                                         : vtkCommand::MouseWheelBackwardEvent,
                             event);
    event->accept();
}

}  // namespace velk::img
