/*
 * Switches the guide lines, the rotation mode and the overlays, and reports each change on the
 * status line. The rail and the header both offer the crosshair switch, and one handler keeps the
 * two buttons and the visibility flag equal. Flags are set before the overlays are refreshed.
 */
#include "workstation/window/MainWindow.h"

#include "imaging/views/RenderingManager.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace velk {

// The clicked signal passes the button's new check state, which the handlers take as the wanted
// state.
void MainWindow::connectGuideToggles() {
    const ToolRailControls& rail = toolRail_->controls();
    connect(rail.mprRotate, &QToolButton::clicked, this, &MainWindow::toggleRotationMode);
    connect(rail.mprLines, &QToolButton::clicked, this, &MainWindow::toggleCrosshair);
    connect(headerBar_->studyControls()->crosshairButton(), &QPushButton::clicked, this,
            &MainWindow::toggleCrosshair);
}

void MainWindow::toggleRotationMode(bool checked) {
    // Rotation needs visible guide lines, so entering it turns them on; leaving it does not hide
    // them again.
    if (checked) viewing_.guideLinesVisible = true;
    // Leaving rotation lands on the crosshair tool, whatever was current before.
    setToolMode(checked ? ToolMode::Rotate : ToolMode::Crosshair);
    if (viewing_.viewMode == ViewMode::Mpr) {
        headerBar_->studyControls()->orientationBadge()->setText(
            checked ? QStringLiteral("Rotation mode enabled")
                    : QStringLiteral("Crosshair mode enabled"));
    }
    statusLabel_->setText(checked ? QStringLiteral("MPR rotation mode enabled")
                                  : QStringLiteral("MPR crosshair mode enabled"));
    refreshGuideOverlays();
}

void MainWindow::toggleCrosshair(bool checked) {
    viewing_.guideLinesVisible = checked;
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(toolRail_->controls().mprLines),
          static_cast<QAbstractButton*>(headerBar_->studyControls()->crosshairButton())}) {
        // The clicked button already has this state, so in effect the loop corrects the other one.
        const QSignalBlocker blocker(button);
        button->setChecked(checked);
    }
    // Outside MPR the choice is still kept in the flag and on both buttons, but nothing is moved,
    // reported or redrawn.
    if (viewing_.viewMode != ViewMode::Mpr) return;
    // Only switching on moves the crosshair to the centre, and it does so before the refresh
    // below; switching off leaves its position alone.
    if (checked) centreCrosshair();
    headerBar_->studyControls()->orientationBadge()->setText(
        checked ? QStringLiteral("Crosshair enabled") : QStringLiteral("Crosshair disabled"));
    statusLabel_->setText(checked ? QStringLiteral("MPR crosshair enabled")
                                  : QStringLiteral("MPR crosshair disabled"));
    refreshGuideOverlays();
    rendering_->requestUpdateAll();
}

// Works in any view mode and does not touch guideLinesVisible, so the crosshair choice outlasts
// hiding and showing the overlays.
void MainWindow::toggleOverlays() {
    viewing_.overlaysVisible = !viewing_.overlaysVisible;
    refreshGuideOverlays();
    statusLabel_->setText(viewing_.overlaysVisible ? QStringLiteral("Overlays shown")
                                                   : QStringLiteral("Overlays hidden"));
}

}  // namespace velk
