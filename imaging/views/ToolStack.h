#pragma once

#include "imaging/views/ViewTool.h"

#include <Qt>

#include <array>
#include <memory>
#include <optional>

namespace velk::img {

// The places a tool can take on a view's stack, top first: the order in which they are asked.
enum class ToolLayer {
    Overlay = 0,      // the guide overlay: crossing point, rotation and slab handles, lines
    Measurement = 1,  // the measuring tool of the current tool mode
    Window = 2,       // the window's own handling of its views (a double click maximises)
    Scheme = 3,       // the interaction scheme of the current tool mode
};

// The tools of one view, one per layer, asked from the top layer down. The first tool that
// consumes a press holds the pointer until the release of that button: moves, further presses
// and releases go to it alone, wherever the pointer is. Without a holder, moves and releases
// go down the stack like wheel turns and double clicks, until a tool consumes them.
class ToolStack {
public:
    static constexpr int kLayerCount = 4;

    // Puts tool on its layer in place of the one there; null empties the layer. The tool it
    // replaces loses the pointer, and lives on until a call it is running returns.
    void setTool(ToolLayer layer, std::shared_ptr<ViewTool> tool);
    ViewTool* tool(ToolLayer layer) const;
    // The layer whose tool holds the pointer, if one does.
    std::optional<ToolLayer> pointerHolder() const { return holder_; }

    // Each returns whether a tool consumed the event.
    bool press(const QMouseEvent& event);
    bool move(const QMouseEvent& event);
    bool release(const QMouseEvent& event);
    bool wheel(const QWheelEvent& event);
    bool doubleClick(const QMouseEvent& event);

private:
    struct Taker {
        ToolLayer layer;
        const ViewTool* tool;
    };

    template <class Event>
    std::optional<Taker> firstToConsume(bool (ViewTool::*handler)(const Event&),
                                        const Event& event) const;
    bool toHolder(bool (ViewTool::*handler)(const QMouseEvent&), const QMouseEvent& event) const;

    std::array<std::shared_ptr<ViewTool>, kLayerCount> tools_;
    std::optional<ToolLayer> holder_;
    Qt::MouseButton holderButton_ = Qt::NoButton;
};

}  // namespace velk::img
