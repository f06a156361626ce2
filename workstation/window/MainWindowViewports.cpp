/*
 * Makes one plane the active one and brings the paint order, both sets of plane buttons and the
 * info badge into line with it.
 */
#include "workstation/window/MainWindow.h"

#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/viewports/MprViewProperties.h"
#include "viewer/viewports/ViewportSet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace velk {

void MainWindow::setActivePlane(MprPlane plane) {
    mpr_.setActivePlane(plane);
    viewports_->paintLast(plane);
    for (const MprPlane each : kMprPlanes) {
        const int index = MprPlaneIndex(each);
        // The casts give both pointers one common type, without which the braced list could not be
        // deduced.
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(toolRail_->controls().planes[index]),
              static_cast<QAbstractButton*>(headerBar_->studyControls()->planeButtons()[index])}) {
            // Keeps setChecked() from emitting toggled and starting further plane changes. For the
            // coronal plane, its two buttons end up checked and those of the other planes
            // unchecked.
            const QSignalBlocker blocker(button);
            button->setChecked(each == plane);
        }
    }
    if (viewing_.viewMode == ViewMode::Mpr) {
        headerBar_->studyControls()->infoBadge()->setText(
            QStringLiteral("Active plane: %1").arg(MprViewPropertiesOf(plane).name));
    }
}

}  // namespace velk
