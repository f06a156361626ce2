#pragma once

#include "imaging/core/SliceNavigator.h"
#include "imaging/views/SliceView.h"
#include "imaging/views/ToolStack.h"

#include <QString>
#include <QWidget>

namespace velk::img {

// The frame of one 2D view: its render window fills it exactly, and overlay children laid over
// it are grabbed with it. All pointer input of the view arrives here and goes through the
// view's tool stack: the render window and the overlays are transparent for the mouse, so
// that the tools, not the widgets' stacking, decide who takes an event. What no tool consumes
// goes on to this widget's parent. Moves arrive without a button held too, for hover.
class SliceViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit SliceViewWidget(const QString& name, QWidget* parent = nullptr);

    SliceView* renderWindow() const { return view_; }
    SliceNavigator& sliceNavigationController() { return view_->renderer().navigator(); }
    ToolStack& toolStack() { return tools_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    SliceView* view_;
    ToolStack tools_;
};

}  // namespace velk::img
