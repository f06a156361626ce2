#include "viewer/tools/ToolStackSetup.h"

#include "imaging/views/SchemeTool.h"
#include "viewer/tools/HeldCursorTool.h"

#include <memory>

namespace velk {

void SetUpToolStack(img::SliceViewWidget& view, ToolMode mode, img::CameraLink& cameras,
                    img::LevelWindowManager& levelWindows) {
    std::shared_ptr<img::ViewTool> scheme = std::make_shared<img::SchemeTool>(
        InteractionSchemeOf(mode), *view.renderWindow(), cameras, levelWindows);
    // The view, not its render window, is under the pointer: its cursor is the one shown.
    if (mode == ToolMode::Pan) {
        scheme = std::make_shared<HeldCursorTool>(std::move(scheme), view, Qt::ClosedHandCursor);
    }
    view.toolStack().setTool(img::ToolLayer::Scheme, std::move(scheme));
}

}  // namespace velk
