#pragma once

#include "imaging/views/ViewTool.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace velk {

// Shows a cursor on its view while a button that the wrapped tool took is held, and gives the
// view its former cursor back at that button's release: the Pan tool's closed hand. Every event
// goes on to the wrapped tool, which decides what it does and whether it is consumed.
class HeldCursorTool : public img::ViewTool {
public:
    HeldCursorTool(std::shared_ptr<img::ViewTool> wrapped, QWidget& view, QCursor held);

    bool press(const QMouseEvent& event) override;
    bool move(const QMouseEvent& event) override;
    bool release(const QMouseEvent& event) override;
    bool wheel(const QWheelEvent& event) override;
    bool doubleClick(const QMouseEvent& event) override;

private:
    std::shared_ptr<img::ViewTool> wrapped_;
    QPointer<QWidget> view_;
    QCursor held_;
    Qt::MouseButton heldButton_ = Qt::NoButton;
    // The view's own cursor before the press; none when it had none set.
    std::optional<QCursor> former_;
};

}  // namespace velk
