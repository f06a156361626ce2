#include "viewer/tools/ToolStackSetup.h"

#include "imaging/views/SchemeTool.h"

#include <memory>

namespace velk {

void SetUpToolStack(img::SliceViewWidget& view, ToolMode mode, img::CameraLink& cameras,
                    img::LevelWindowManager& levelWindows) {
    view.toolStack().setTool(
        img::ToolLayer::Scheme,
        std::make_shared<img::SchemeTool>(InteractionSchemeOf(mode), *view.renderWindow(), cameras,
                                          levelWindows));
}

}  // namespace velk
