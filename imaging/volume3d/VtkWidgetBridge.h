#pragma once

#include <vtkSmartPointer.h>

class QOpenGLWidget;
class vtkGenericOpenGLRenderWindow;
class vtkObject;

namespace velk::img {

// Lets VTK draw with a QOpenGLWidget's context: a generic render window whose context
// requests are answered from the widget, created on the widget's first initializeGL and only
// on an X display. VTK renders into its own framebuffer and blits into whatever framebuffer
// is bound when the widget paints, which is the widget's.
class VtkWidgetBridge {
public:
    explicit VtkWidgetBridge(QOpenGLWidget& widget);
    ~VtkWidgetBridge();
    VtkWidgetBridge(const VtkWidgetBridge&) = delete;
    VtkWidgetBridge& operator=(const VtkWidgetBridge&) = delete;

    // Whether this process may make a VTK render window at all.
    static bool displayAvailable();

    // From initializeGL, with the widget's context current. False when no window was made.
    bool initialize();
    // Null until initialize() succeeded.
    vtkGenericOpenGLRenderWindow* renderWindow() const { return window_; }
    // Device pixels.
    void resize(int width, int height);
    // From paintGL.
    void render();
    // Frees VTK's GL resources and the window while the context still exists; a later
    // initialize() makes a new window for the new context.
    void release();

private:
    void makeCurrent(vtkObject*, unsigned long, void*);
    void isCurrent(vtkObject*, unsigned long, void* callData);
    void supportsOpenGL(vtkObject*, unsigned long, void* callData);
    void isDirect(vtkObject*, unsigned long, void* callData);

    QOpenGLWidget& widget_;
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> window_;
};

}  // namespace velk::img
