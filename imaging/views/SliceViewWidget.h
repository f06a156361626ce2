#pragma once

#include "imaging/core/SliceNavigator.h"
#include "imaging/views/SliceView.h"

#include <QString>
#include <QWidget>

class QInputEvent;

namespace velk::img {

// The frame of one 2D view: its render window fills it exactly, and overlay children laid over
// it are grabbed with it. Mouse input that an overlay ignores reaches this widget and is handed
// to the render window; a press handed on holds the mouse until the last button is released,
// so the drag reaches the render window even though the overlay would take its moves.
class SliceViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit SliceViewWidget(const QString& name, QWidget* parent = nullptr);

    SliceView* renderWindow() const { return view_; }
    SliceNavigator& sliceNavigationController() { return view_->renderer().navigator(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void forward(QInputEvent* event);

    SliceView* view_;
};

}  // namespace velk::img
