/*
 * Applies tool choices to the rail and the views, centres the crosshair on the loaded data and
 * feeds the 3D volume panel. A tool change goes from setToolMode through applyInteractionScheme,
 * which gives each plane its tool stack, and then on to cursors and overlays.
 */
#include "workstation/window/MainWindow.h"

#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/tools/ToolStackSetup.h"
#include "viewer/viewports/ViewportSet.h"

#include <QLabel>
#include <QToolButton>

#include <utility>

namespace velk {

void MainWindow::centreCrosshair() {
    if (dataStorage_->empty()) return;
    // Data without a bounding geometry leaves the crosshair where it is.
    if (const auto bounds = dataStorage_->computeBoundingGeometry()) {
        mpr_.applyCrosshairPosition(bounds->centre());
        showCrosshairMove();
    }
}

void MainWindow::setToolMode(ToolMode mode) {
    // Stored before the calls below, which take the tool from viewing_ and not from the parameter.
    viewing_.toolMode = mode;
    viewing_.rotateMode = mode == ToolMode::Rotate;
    const ToolRailControls& rail = toolRail_->controls();
    const std::pair<QToolButton*, ToolMode> tools[] = {
        {rail.windowLevel, ToolMode::WindowLevel},
        {rail.pan, ToolMode::Pan},
        {rail.scroll, ToolMode::Scroll},
        {rail.zoom, ToolMode::Zoom},
        {rail.mprRotate, ToolMode::Rotate},
        {rail.length, ToolMode::Length},
        {rail.angle, ToolMode::Angle},
        {rail.probe, ToolMode::Probe},
        {rail.boxRoi, ToolMode::RectangleRoi},
        {rail.ovalRoi, ToolMode::EllipseRoi},
    };
    // At most one button ends up checked. Crosshair has no entry in the table, so choosing it
    // unchecks them all.
    for (const auto& [button, buttonMode] : tools) button->setChecked(buttonMode == mode);
    rail.mprLines->setChecked(viewing_.guideLinesVisible);
    applyInteractionScheme();
    updateViewportCursors();
    refreshGuideOverlays();
}

void MainWindow::applyInteractionScheme() {
    if (!viewports_) return;
    for (const MprPlane plane : kMprPlanes) {
        SetUpToolStack(viewports_->view(plane), viewing_.toolMode, cameras_,
                       levelWindowSlider_->levelWindowManager());
    }
    saveHangingProtocol();
}

void MainWindow::updateVolumePanel(const img::ImagePtr& image) {
    // Both are needed: the image for its depth, the node for the panel to show.
    if (!image || !imageNode_) return;
    // A volume needs more than one slice: 512 x 512 x 1 gives false, 512 x 512 x 2 gives true.
    viewing_.volumeRenderingEnabled = image->dims()[2] > 1;
    viewports_->volumePanel().showImage(
        imageNode_, {study_.patientName, study_.studyInstanceUID, study_.seriesDescription,
                     study_.seriesInstanceUID, study_.modality});
}

void MainWindow::reset3DCamera() {
    img::VolumeView3D* view = viewports_->volumePanel().view();
    // The panel may hold no 3D view, and then there is no camera to reset.
    if (view == nullptr) return;
    ResetVolumeCamera(view->renderer());
    view->update();
}

}  // namespace velk
