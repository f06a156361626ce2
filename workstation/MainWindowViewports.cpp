/*
 * Passes the choice of the active plane on to mpr_.
 */
#include "workstation/MainWindow.h"

namespace velk {

void MainWindow::setActivePlane(MprPlane plane) {
    mpr_.setActivePlane(plane);
}

void MainWindow::refreshGuideOverlays() {}

}  // namespace velk
