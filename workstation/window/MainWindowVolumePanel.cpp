/*
 * Connects the 3D panel's rendering switch and maximise button to the window's viewing state,
 * layout and status line; both handlers do nothing outside MPR mode.
 */
#include "workstation/window/MainWindow.h"

#include "viewer/display/VolumePanel.h"
#include "viewer/viewports/ViewportSet.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace velk {

void MainWindow::connectVolumePanel() {
    VolumePanel& panel = viewports_->volumePanel();
    connect(&panel, &VolumePanel::renderingSwitched, this, &MainWindow::onVolumeRenderingSwitched);
    // clicked comes from a click and not from setChecked(), so code may set the button without
    // changing the layout.
    connect(panel.maximiseButton(), &QToolButton::clicked, this, &MainWindow::toggleFocused3DView);
}

void MainWindow::onVolumeRenderingSwitched(bool on) {
    if (viewing_.viewMode != ViewMode::Mpr || !imageNode_) return;
    viewing_.volumeRenderingEnabled = on;
    statusLabel_->setText(on ? QStringLiteral("3D volume rendering enabled")
                             : QStringLiteral("3D volume rendering disabled"));
}

void MainWindow::toggleFocused3DView(bool checked) {
    if (viewing_.viewMode != ViewMode::Mpr) return;
    viewing_.focused3DView = checked;
    if (checked) {
        applyViewportLayout(ViewportLayout::Single, ViewportSlot::Volume3D);
    } else {
        // Goes back to the last layout with several views. If that was Quad and the coronal plane
        // is active, Quad returns with the coronal slot.
        applyViewportLayout(viewing_.layout.lastMultiViewLayout,
                            ViewportSlotOf(mpr_.activePlane()));
    }
    statusLabel_->setText(checked ? QStringLiteral("Focused 3D view")
                                  : QStringLiteral("Restored MPR + 3D layout"));
    // Deferred to the event loop, so the camera is not reset in the middle of the layout change.
    QTimer::singleShot(0, this, &MainWindow::reset3DCamera);
}

}  // namespace velk
