#pragma once

#include "imaging/core/LevelWindowManager.h"
#include "imaging/core/Vec2.h"
#include "imaging/views/SliceView.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <vector>

class QMouseEvent;
class QWheelEvent;

namespace velk::img {

// The display interaction schemes, numbered as the tools name them.
enum class InteractionScheme { Base = 4, LevelWindow = 6, Pan = 7, Scroll = 8, Zoom = 9 };

// Turns mouse input on the views into slice steps, pans, zooms and level-window changes. In
// every scheme the wheel steps the slice (one per 120 units), the middle button pans and the
// right button zooms about the press point; the left button does the scheme's own action.
// Pans and zooms apply to every view added here; slice steps stay in the view they happen in.
class InteractionController : public QObject {
    Q_OBJECT
public:
    // Widget pixels of drag per unit of each action.
    static constexpr double kScrollPixelsPerSlice = 2.0;
    static constexpr double kZoomPixelsPerDoubling = 100.0;
    // A pixel of level-window drag moves the level (up) or widens the window (right) by this
    // fraction of the level window's range.
    static constexpr double kLevelWindowRangePerPixel = 1.0 / 1000.0;

    explicit InteractionController(LevelWindowManager& levelWindows, QObject* parent = nullptr);

    void addView(SliceView* view);
    void setScheme(InteractionScheme scheme) { scheme_ = scheme; }
    InteractionScheme scheme() const { return scheme_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, Pan, Zoom, Scroll, LevelWindow };

    Drag dragFor(Qt::MouseButton button) const;
    bool press(SliceView* view, const QMouseEvent& event);
    void move(const QMouseEvent& event);
    bool wheel(SliceView* view, const QWheelEvent& event);
    void stepSlices(SliceView* view, int steps);
    void panAll(const QPointF& widgetDelta);
    void zoomAll(double factor);
    void adjustLevelWindow(const QPointF& widgetDelta);

    LevelWindowManager& levelWindows_;
    InteractionScheme scheme_ = InteractionScheme::Base;
    std::vector<QPointer<SliceView>> views_;

    Drag drag_ = Drag::None;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointer<SliceView> dragView_;
    QPointF lastPosition_;
    Vec2 pressDisplay_;
    double scrollRemainder_ = 0.0;
    QPointer<SliceView> wheelView_;
    int wheelRemainder_ = 0;
};

}  // namespace velk::img
