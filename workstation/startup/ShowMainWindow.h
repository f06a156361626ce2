#pragma once

class QWidget;

namespace velk {

// Shows the main window maximised over its screen's available area (its minimum size still
// holds on a smaller screen), so that the viewer starts with room for its tool rail and views.
void ShowMainWindow(QWidget& window);

}  // namespace velk
