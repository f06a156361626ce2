#pragma once

#include "imaging/core/DataNode.h"

#include <vtkSmartPointer.h>

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

class vtkGenericOpenGLRenderWindow;
class vtkGenericRenderWindowInteractor;
class vtkRenderer;

namespace velk::img {

class VolumeRenderScene;
class VolumeRenderThread;
struct VolumeFrame;

// The 3D view: the volume of an image node drawn by VTK, a gradient background, and a
// trackball camera (left drag rotates, middle drag pans, right drag and the wheel zoom). The
// frames are drawn on a thread of their own and shown here when they are done, so the GUI
// thread never waits for the volume; while the camera turns the mapper samples coarser, and
// the frame after the pointer stops is full quality. The camera lives on renderer(), which
// works without GL and before the widget is ever shown.
class VolumeView3D : public QWidget {
public:
    explicit VolumeView3D(QWidget* parent = nullptr);
    ~VolumeView3D() override;

    // The node whose image and volume-rendering properties the view shows; null shows none.
    void setDataNode(DataNodePtr node);
    const DataNodePtr& dataNode() const;
    vtkRenderer* renderer() const;
    // Whether VTK draws for this view: once its drawing thread has a GL context, which needs
    // an X display.
    bool isRenderingAvailable() const;
    // Runs the event loop until the picture shows the current scene: coarse while the camera
    // turns, full quality at rest. False when that did not happen within timeoutMs or the
    // view cannot draw.
    bool waitUntilDrawn(int timeoutMs = 60000);
    // The last frame shown, in device pixels; null before the first.
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct SceneStamp {
        unsigned long modified = 0;
        QSize size;
        bool operator==(const SceneStamp&) const = default;
    };

    void createInteractor();
    QSize deviceSize() const;
    SceneStamp currentStamp() const;
    double desiredUpdateRate() const;
    // Hands the scene to the drawing thread unless the last request showed the same.
    void requestFrameIfChanged();
    void showFrame(VolumeFrame frame);
    void forwardMouse(QMouseEvent* event, unsigned long vtkEvent);
    void setEventPosition(const QPointF& position, Qt::KeyboardModifiers modifiers);

    std::unique_ptr<VolumeRenderScene> scene_;
    std::unique_ptr<VolumeRenderThread> thread_;
    // Never drawn into: it gives the interactor's camera style the view's size and renderer.
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> interactionWindow_;
    vtkSmartPointer<vtkGenericRenderWindowInteractor> interactor_;
    QImage picture_;
    SceneStamp requestedStamp_;
    double requestedRate_ = 0.0;
    std::uint64_t requestedSerial_ = 0;
    std::uint64_t shownSerial_ = 0;
};

}  // namespace velk::img
