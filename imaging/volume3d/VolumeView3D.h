#pragma once

#include "imaging/core/DataNode.h"

#include <QOpenGLWidget>
#include <memory>

class vtkGenericRenderWindowInteractor;
class vtkRenderer;

namespace velk::img {

class VolumeRenderScene;
class VtkWidgetBridge;

// The 3D view: the volume of an image node drawn by VTK inside this widget, a gradient
// background, and a trackball camera (left drag rotates, middle drag pans, right drag and the
// wheel zoom). The camera lives on renderer(), which works before the widget is ever shown.
class VolumeView3D : public QOpenGLWidget {
public:
    explicit VolumeView3D(QWidget* parent = nullptr);
    ~VolumeView3D() override;

    // The node whose image and volume-rendering properties the view shows; null shows none.
    void setDataNode(DataNodePtr node);
    const DataNodePtr& dataNode() const;
    vtkRenderer* renderer() const;
    // Whether VTK draws in this widget: only after its first paint on an X display.
    bool isRenderingAvailable() const;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void releaseGraphics();
    void forwardMouse(QMouseEvent* event, unsigned long vtkEvent);
    void setEventPosition(const QPointF& position, Qt::KeyboardModifiers modifiers);

    std::unique_ptr<VolumeRenderScene> scene_;
    std::unique_ptr<VtkWidgetBridge> bridge_;
    vtkGenericRenderWindowInteractor* interactor_ = nullptr;
    QMetaObject::Connection contextDestroyed_;
};

}  // namespace velk::img
