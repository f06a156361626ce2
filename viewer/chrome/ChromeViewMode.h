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
    bool panoramicUpright = false;
};

// The widgets of the chrome that follow the view mode.
struct ChromeWidgets {
    HeaderBar* headerBar = nullptr;
    ViewerHeader* viewerHeader = nullptr;
    ToolRail* toolRail = nullptr;
};

// Shows, enables and fills the chrome for a view mode: the header bar's study controls
// (prepared, the group itself stays hidden), the tool rail's sections and buttons, and the
// viewer header with its badge. What the controls show checked is bound to the viewing and
// MPR states by their controllers. Calling this twice with the same arguments leaves the same
// widgets.
void ApplyViewModeToChrome(ViewMode mode, const ChromeViewModeInput& input,
                           const ChromeWidgets& chrome);

}  // namespace velk
