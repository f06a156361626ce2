/*
 * Turns a double click into one callback call, and reports it consumed even when the callback is
 * empty.
 */
#include "viewer/viewports/MaximiseOnDoubleClickTool.h"

#include <utility>

namespace velk {

MaximiseOnDoubleClickTool::MaximiseOnDoubleClickTool(std::function<void()> toggleMaximised)
    : toggleMaximised_(std::move(toggleMaximised)) {}

bool MaximiseOnDoubleClickTool::doubleClick(const QMouseEvent&) {
    if (toggleMaximised_) toggleMaximised_();
    return true;
}

}  // namespace velk
