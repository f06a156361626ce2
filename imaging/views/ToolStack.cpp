#include "imaging/views/ToolStack.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <utility>

namespace velk::img {

namespace {

int indexOf(ToolLayer layer) {
    return static_cast<int>(layer);
}

}  // namespace

void ToolStack::setTool(ToolLayer layer, std::shared_ptr<ViewTool> tool) {
    if (holder_ == layer) {
        holder_.reset();
        holderButton_ = Qt::NoButton;
    }
    tools_[indexOf(layer)] = std::move(tool);
}

ViewTool* ToolStack::tool(ToolLayer layer) const {
    return tools_[indexOf(layer)].get();
}

template <class Event>
std::optional<ToolStack::Taker> ToolStack::firstToConsume(bool (ViewTool::*handler)(const Event&),
                                                          const Event& event) const {
    for (int i = 0; i < kLayerCount; ++i) {
        // A copy, so that a tool that replaces itself while it handles the event survives it.
        const std::shared_ptr<ViewTool> tool = tools_[i];
        if (tool && ((*tool).*handler)(event)) {
            return Taker{static_cast<ToolLayer>(i), tool.get()};
        }
    }
    return std::nullopt;
}

bool ToolStack::toHolder(bool (ViewTool::*handler)(const QMouseEvent&),
                         const QMouseEvent& event) const {
    const std::shared_ptr<ViewTool> tool = tools_[indexOf(*holder_)];
    return tool && ((*tool).*handler)(event);
}

bool ToolStack::press(const QMouseEvent& event) {
    if (holder_) {
        return toHolder(&ViewTool::press, event);
    }
    const std::optional<Taker> taker = firstToConsume(&ViewTool::press, event);
    // A tool may have changed the stack while it handled the press; it holds the pointer
    // only if it is still on it.
    if (taker && tools_[indexOf(taker->layer)].get() == taker->tool) {
        holder_ = taker->layer;
        holderButton_ = event.button();
    }
    return taker.has_value();
}

bool ToolStack::move(const QMouseEvent& event) {
    if (holder_) {
        return toHolder(&ViewTool::move, event);
    }
    return firstToConsume(&ViewTool::move, event).has_value();
}

bool ToolStack::release(const QMouseEvent& event) {
    if (!holder_) {
        return firstToConsume(&ViewTool::release, event).has_value();
    }
    const ToolLayer holder = *holder_;
    const bool consumed = toHolder(&ViewTool::release, event);
    // Releases of other buttons leave the hold; the tool may also have lost it meanwhile.
    if (event.button() == holderButton_ && holder_ == holder) {
        holder_.reset();
        holderButton_ = Qt::NoButton;
    }
    return consumed;
}

bool ToolStack::wheel(const QWheelEvent& event) {
    return firstToConsume(&ViewTool::wheel, event).has_value();
}

bool ToolStack::doubleClick(const QMouseEvent& event) {
    return firstToConsume(&ViewTool::doubleClick, event).has_value();
}

}  // namespace velk::img
