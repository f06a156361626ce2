#pragma once

#include "imaging/views/ViewTool.h"

#include <functional>

namespace velk {

// The window's own handling of one MPR view, on the view's Window layer: a double click
// maximises the view or restores the layout. It sits below the guide overlay, which takes
// presses and drags but leaves double clicks, so the double click reaches it wherever the
// overlay draws; it is consumed, so the interaction scheme below never sees it.
class MaximiseOnDoubleClickTool : public img::ViewTool {
public:
    explicit MaximiseOnDoubleClickTool(std::function<void()> toggleMaximised);

    bool doubleClick(const QMouseEvent& event) override;

private:
    std::function<void()> toggleMaximised_;
};

}  // namespace velk
