/*
 * Shows frames drawn on another thread and turns mouse input into camera moves. A mouse event goes
 * through the VTK interactor to the camera, whose render event only schedules a repaint; the paint
 * compares the scene with the last request and, if it differs, sends a new one to the thread. The
 * finished frame comes back to showFrame on the GUI thread and causes another paint. Serials tie
 * the two directions together: requestedSerial_ is the newest frame asked for, shownSerial_ the
 * newest one on screen.
 */
#include "imaging/volume3d/VolumeView3D.h"

#include "imaging/volume3d/VolumeFrameRequest.h"
#include "imaging/volume3d/VolumeRenderScene.h"
#include "imaging/volume3d/VolumeRenderThread.h"

#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkRenderer.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkVolume.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace velk::img {

namespace {

QColor colourOf(const double rgb[3]) {
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                            static_cast<float>(rgb[2]));
}

}  // namespace

VolumeView3D::VolumeView3D(QWidget* parent)
    : QWidget(parent), scene_(std::make_unique<VolumeRenderScene>()) {
    // Moves arrive only while a button is held, so hovering does not reach the interactor.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted here, from the frame or the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A change only schedules a paint, and the paint makes the request, so several changes before
    // one paint cost one frame.
    scene_->setChangedCallback([this] { update(); });
    // Otherwise thread_ and interactor_ both stay null, which the methods using them check, and
    // the view paints just its background.
    if (VolumeRenderThread::isSupported()) {
        thread_ = std::make_unique<VolumeRenderThread>(
            [this](VolumeFrame frame) { showFrame(std::move(frame)); });
        createInteractor();
    }
}

VolumeView3D::~VolumeView3D() {
    // The callback captures this, so it is taken off before the view's parts go.
    scene_->setChangedCallback({});
    // The thread goes first: no frame arrives for a view half gone.
    thread_.reset();
    if (interactor_) {
        interactor_->SetRenderWindow(nullptr);
    }
}

// Builds an interactor that moves the scene's camera without drawing. It needs the scene's
// renderer in a window, because the camera style finds the renderer, and the size it scales drags
// by, through that window.
void VolumeView3D::createInteractor() {
    interactionWindow_ = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    interactionWindow_->AddRenderer(scene_->renderer());
    interactor_ = vtkSmartPointer<vtkGenericRenderWindowInteractor>::New();
    interactor_->SetRenderWindow(interactionWindow_);
    auto style = vtkSmartPointer<vtkInteractorStyleTrackballCamera>::New();
    interactor_->SetInteractorStyle(style);
    // The interactor asks for frames; the drawing thread makes them.
    interactor_->EnableRenderOff();
    auto repaint = vtkSmartPointer<vtkCallbackCommand>::New();
    repaint->SetClientData(this);
    // VTK takes a plain function pointer here, so the lambda cannot capture; the view comes in as
    // the client data set above.
    repaint->SetCallback([](vtkObject*, unsigned long, void* view, void*) {
        static_cast<VolumeView3D*>(view)->update();
    });
    // The interactor sends this event even with its own rendering switched off, which makes it the
    // signal that the camera has moved.
    interactor_->AddObserver(vtkCommand::RenderEvent, repaint);
    interactor_->Initialize();
}

void VolumeView3D::setDataNode(DataNodePtr node) {
    // Read before the move below, which leaves node empty.
    const bool cleared = node == nullptr;
    scene_->setDataNode(std::move(node));
    // The drawing thread lets go of the old volume now, not on a paint a hidden view waits for.
    if (cleared) {
        requestFrameIfChanged();
    }
}

const DataNodePtr& VolumeView3D::dataNode() const {
    return scene_->dataNode();
}

vtkRenderer* VolumeView3D::renderer() const {
    return scene_->renderer();
}

bool VolumeView3D::isRenderingAvailable() const {
    return thread_ && thread_->isRendering();
}

// The widget's size in device pixels, rounded: a width of 101 at a ratio of 1.5 gives 152.
QSize VolumeView3D::deviceSize() const {
    const qreal ratio = devicePixelRatioF();
    return {qRound(width() * ratio), qRound(height() * ratio)};
}

// VTK takes modification times from one rising counter for the whole process, so the largest of
// the four grows when any one of these objects is modified. A resize changes the stamp through the
// size alone.
VolumeView3D::SceneStamp VolumeView3D::currentStamp() const {
    vtkRenderer* renderer = scene_->renderer();
    // The volume's time covers its property and matrix; the mapper's its input and blend.
    const unsigned long modified =
        std::max({renderer->GetMTime(), renderer->GetActiveCamera()->GetMTime(),
                  scene_->volume()->GetMTime(), scene_->mapper()->GetMTime()});
    return {modified, deviceSize()};
}

// The camera style raises the window's rate when a drag starts and lowers it when the drag ends.
// Without a window the view counts as never moving, hence the very low rate.
double VolumeView3D::desiredUpdateRate() const {
    return interactionWindow_ ? interactionWindow_->GetDesiredUpdateRate() : 0.0001;
}

void VolumeView3D::requestFrameIfChanged() {
    if (!thread_ || thread_->hasFailed() || deviceSize().isEmpty()) {
        return;
    }
    const SceneStamp stamp = currentStamp();
    const double rate = desiredUpdateRate();
    // Rates are compared only as moving or at rest. The end of a drag therefore asks for a new
    // frame even though the camera has not moved since the last one, and that is the full-quality
    // frame. A serial of 0 means nothing was requested yet.
    if (requestedSerial_ != 0 && stamp == requestedStamp_ &&
        isAtRest(rate) == isAtRest(requestedRate_)) {
        return;
    }
    VolumeFrameRequest request = snapshotOf(*scene_, stamp.size, rate);
    // Counting starts at 1, which leaves 0 to mean none for both serials.
    request.serial = ++requestedSerial_;
    requestedStamp_ = stamp;
    requestedRate_ = rate;
    thread_->request(std::move(request));
}

// Takes a frame only if it is newer than the one shown. A null picture leaves the last one on
// screen and shownSerial_ as it was, so waitUntilDrawn does not count it as drawn.
void VolumeView3D::showFrame(VolumeFrame frame) {
    if (frame.serial <= shownSerial_ || frame.picture.isNull()) {
        return;
    }
    shownSerial_ = frame.serial;
    picture_ = std::move(frame.picture);
    picture_.setDevicePixelRatio(devicePixelRatioF());
    update();
}

// Works for a hidden view too, since it makes the requests itself instead of relying on paints.
bool VolumeView3D::waitUntilDrawn(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    requestFrameIfChanged();
    while (clock.elapsed() < timeoutMs) {
        if (!thread_ || thread_->hasFailed()) {
            return false;
        }
        // Only the newest request counts: if frame 3 is shown but a change has since raised
        // requestedSerial_ to 4, the wait goes on.
        if (requestedSerial_ != 0 && shownSerial_ == requestedSerial_) {
            return true;
        }
        // Frames are delivered as queued calls, so none can arrive unless events are processed
        // here. The 5 ms limit brings control back to the timeout check.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The events just handled may have changed the scene or ended a drag.
        requestFrameIfChanged();
    }
    return false;
}

void VolumeView3D::paintEvent(QPaintEvent*) {
    // Does not wait for the new frame: this paint shows the picture at hand, and showFrame
    // schedules the next one.
    requestFrameIfChanged();
    QPainter painter(this);
    if (!picture_.isNull()) {
        // A frame of another size (the view was just resized) is stretched until its
        // successor arrives.
        painter.drawImage(rect(), picture_);
        return;
    }
    // Before the first frame, the background VTK would draw: background at the bottom.
    vtkRenderer* renderer = scene_->renderer();
    // Runs from y = height() up to 0, so stop 0.0 is the bottom edge.
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0.0, colourOf(renderer->GetBackground()));
    gradient.setColorAt(1.0, colourOf(renderer->GetBackground2()));
    painter.fillRect(rect(), gradient);
}

// Keeps the interactor in the same device pixels as the event positions. The frame for the new
// size is requested by a paint, where the stamp no longer matches.
void VolumeView3D::resizeEvent(QResizeEvent*) {
    const QSize size = deviceSize();
    if (interactor_) {
        interactionWindow_->SetSize(size.width(), size.height());
        interactor_->SetSize(size.width(), size.height());
    }
}

// The caller must have checked interactor_. Qt counts y from the top and VTK from the bottom: at a
// ratio of 2 in a view 400 high, y = 10 becomes 20 and is flipped to 800 - 20 - 1 = 779.
void VolumeView3D::setEventPosition(const QPointF& position, Qt::KeyboardModifiers modifiers) {
    const qreal ratio = devicePixelRatioF();
    interactor_->SetEventInformationFlipY(
        qRound(position.x() * ratio), qRound(position.y() * ratio),
        (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::ShiftModifier) != 0);
}

void VolumeView3D::forwardMouse(QMouseEvent* event, unsigned long vtkEvent) {
    if (!interactor_) {
        return;
    }
    // Must come before the event is sent, because the camera style reads the position and
    // modifiers from the interactor.
    setEventPosition(event->position(), event->modifiers());
    interactor_->InvokeEvent(vtkEvent, event);
    event->accept();
}

namespace {

// Buttons without a VTK counterpart give NoEvent, which both callers drop.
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
    if (!interactor_ || event->angleDelta().y() == 0) {
        return;
    }
    setEventPosition(event->position(), event->modifiers());
    // Only the sign of the delta matters: each wheel event is one VTK zoom step, whatever its
    // size.
    interactor_->InvokeEvent(event->angleDelta().y() > 0 ? vtkCommand::MouseWheelForwardEvent
                                                         : vtkCommand::MouseWheelBackwardEvent,
                             event);
    event->accept();
}

}  // namespace velk::img
