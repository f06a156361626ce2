#pragma once

#include "imaging/core/LevelWindowManager.h"
#include "imaging/views/CameraLink.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/state/ToolModeTable.h"

namespace velk {

// Gives a view the interaction scheme of a tool mode, at the bottom of its tool stack, with
// pans and zooms going through cameras; the Pan tool's shows a closed hand on the view while a
// button is held. The layers above it (the guide overlay, the measuring tool, the window's own
// handling of the view) belong to whoever builds those, and stay.
void SetUpToolStack(img::SliceViewWidget& view, ToolMode mode, img::CameraLink& cameras,
                    img::LevelWindowManager& levelWindows);

}  // namespace velk
