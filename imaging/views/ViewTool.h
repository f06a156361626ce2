#pragma once

class QMouseEvent;
class QWheelEvent;

namespace velk::img {

// One participant in a view's input: the guide overlay, a measuring tool, the window's own
// handling of its views or an interaction scheme. Each handler says whether the tool consumed
// the event; the view's ToolStack hands an event the tool leaves to the tools below it.
// Positions are the view's widget pixels (logical, y down). A tool is made for one view.
class ViewTool {
public:
    virtual ~ViewTool() = default;

    virtual bool press(const QMouseEvent&) { return false; }
    virtual bool move(const QMouseEvent&) { return false; }
    virtual bool release(const QMouseEvent&) { return false; }
    virtual bool wheel(const QWheelEvent&) { return false; }
    virtual bool doubleClick(const QMouseEvent&) { return false; }
};

}  // namespace velk::img
