#pragma once

#include "viewer/chrome/StudyDisplayTexts.h"
#include "viewer/state/ViewMode.h"

#include <QString>

namespace velk {

class HeaderBar;
class ToolRail;
class ViewerHeader;

// What the chrome reads from the window's state when the view mode changes.
struct ChromeViewModeInput {
    StudyTexts study;
    QString note;  // why the mode was chosen; empty for the mode's standard text
    bool guideLinesShown = true;
    bool thickSlabOn = false;
    bool inverted = false;
    bool panoramicUpright = false;
};

// The widgets of the chrome that follow the view mode.
struct ChromeWidgets {
    HeaderBar* headerBar = nullptr;
    ViewerHeader* viewerHeader = nullptr;
    ToolRail* toolRail = nullptr;
};

// Shows, enables, checks and fills the chrome for a view mode: the header bar's study
// controls (prepared, the group itself stays hidden), the tool rail's sections and buttons,
// and the viewer header with its badge. In the 2D review it also checks the buttons of the
// window/level tool, which the 2D review always starts with.
//
// The window's own side of the switch stays with the window: storing the mode under its
// restoring guard, the tool mode, the draft measurement, the flip buttons, the layouts, the
// 3D panel and the level-window slider. Calling this twice with the same arguments leaves the
// same widgets.
void ApplyViewModeToChrome(ViewMode mode, const ChromeViewModeInput& input,
                           const ChromeWidgets& chrome);

}  // namespace velk
