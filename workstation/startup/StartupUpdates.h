#pragma once

class QProgressDialog;
class QWidget;

namespace velk {

class DesktopUpdateService;

struct UpdateServiceParts {
    DesktopUpdateService* service = nullptr;  // child of the main window
    QProgressDialog* progress = nullptr;      // child of the main window, hidden
};

// Removes stale installer downloads, creates the update service and its hidden progress
// dialog under the main window, and checks for an update once, 1500 ms from now.
UpdateServiceParts StartUpdateService(QWidget& mainWindow);

}  // namespace velk
