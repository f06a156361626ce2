/*
 * Arranges the viewports and keeps the layout buttons and the recorded layout in step with the
 * grid. Layout choices and maximise toggles both pass through applyViewportLayout, which moves the
 * widgets, records the result and then rechecks the buttons. Both accept changes in MPR mode only.
 */
#include "workstation/window/MainWindow.h"

#include "viewer/chrome/ToolRail.h"
#include "viewer/viewports/MprViewProperties.h"
#include "viewer/viewports/ViewportGridLayout.h"
#include "viewer/viewports/ViewportGridSpec.h"
#include "viewer/viewports/ViewportSet.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace velk {

void MainWindow::applyViewportLayout(ViewportLayout layout, ViewportSlot primary) {
    // Without a grid the recorded layout stays as it was too, so record and screen cannot drift
    // apart.
    if (viewportGrid_ == nullptr) return;
    ApplyViewportGrid(*viewportGrid_, viewports_->slotWidgets(), ViewportGridSpec(layout, primary));
    viewing_.layout.apply(layout, primary);
    syncLayoutButtons();
}

void MainWindow::setLayout(ViewportLayout layout) {
    if (viewing_.viewMode != ViewMode::Mpr) {
        // A checkable button has already changed its own check when clicked, so the refused choice
        // is undone on the rail.
        syncLayoutButtons();
        return;
    }
    applyViewportLayout(layout, ViewportSlotOf(mpr_.activePlane()));
    // After the grid has laid the views out, so that the overlays take their new geometry.
    QTimer::singleShot(0, this, &MainWindow::refreshGuideOverlays);
    saveHangingProtocol();
    statusLabel_->setText(QStringLiteral("Layout %1")
                              .arg(QString::fromUtf8(ViewportLayoutLabel(layout).data(),
                                                     ViewportLayoutLabel(layout).size())));
}

void MainWindow::toggleMaximisedViewport(MprPlane plane) {
    if (viewing_.viewMode != ViewMode::Mpr) return;
    const ViewportSlot slot = ViewportSlotOf(plane);
    // Read before applyViewportLayout overwrites the record; afterwards it would describe the new
    // state and the status text would be reversed.
    const bool restoring = viewing_.layout.isMaximised(slot);
    const ViewportLayout layout = viewing_.layout.layoutAfterMaximiseToggle(slot);
    setActivePlane(plane);
    applyViewportLayout(layout, slot);
    QTimer::singleShot(0, this, &MainWindow::refreshGuideOverlays);
    saveHangingProtocol();
    statusLabel_->setText(restoring ? QStringLiteral("Layout restored")
                                    : QStringLiteral("%1 maximised")
                                          .arg(QString::fromUtf8(MprViewPropertiesOf(plane).name)));
}

void MainWindow::syncLayoutButtons() {
    if (toolRail_ == nullptr) return;
    const std::array<QToolButton*, 4>& buttons = toolRail_->controls().layouts;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // setChecked would otherwise emit toggled and could come back as a new layout request.
        const QSignalBlocker blocker(buttons[i]);
        // Button order must match the enum's numbers: a layout with value 2 checks buttons[2] and
        // unchecks the other three.
        buttons[i]->setChecked(static_cast<int>(viewing_.layout.layout) == static_cast<int>(i));
    }
}

void MainWindow::configureViewportsForStudyMode() {
    switch (viewing_.viewMode) {
        case ViewMode::None:
        case ViewMode::Mpr:
            viewports_->configureForMpr();
            break;
        case ViewMode::TwoD: {
            const QString modality = study_.modality.trimmed();
            // A modality of blanks only trims to empty and so gets the general title as well.
            viewports_->configureForTwoD(modality.isEmpty() ? QStringLiteral("2D Study")
                                                            : modality);
            break;
        }
    }
    refreshGuideOverlays();
}

}  // namespace velk
