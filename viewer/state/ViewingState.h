#pragma once

#include "imaging/core/LevelWindow.h"
#include "viewer/state/ToolModeTable.h"
#include "viewer/state/ViewMode.h"
#include "viewer/state/ViewportLayoutState.h"

namespace velk {

// How the workspace shows its study, besides the MPR geometry (which MprState holds): the
// mode, the layout, the tool, the window/level, the 2D review's flags and the 3D panel's.
struct ViewingState {
    ViewMode viewMode = ViewMode::None;
    ViewportLayoutState layout;
    ToolMode toolMode = ToolMode::Crosshair;
    bool rotateMode = false;
    // Set while a stored view state or a mode switch is applied: nothing saved meanwhile.
    bool restoringViewState = false;
    bool guideLinesVisible = true;
    // Corner texts, orientation letters and scale bar (the H key).
    bool overlaysVisible = true;
    img::LevelWindow levelWindow;
    bool invertTones = false;
    bool mirrorLeftRight = false;
    bool flipTopBottom = false;
    bool panoramicUpright = false;
    bool volumeRenderingEnabled = false;
    bool focused3DView = false;

    // The 2D review's flags and the 3D panel's back to their start, for a study change.
    void clearStudyFlags();
};

}  // namespace velk
