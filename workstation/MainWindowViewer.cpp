/*
 * Carries the viewer's settings into what draws them: data node properties, the views' tools, the
 * rail's buttons and the 3D panel. The level window and the tool mode are written to viewing_
 * first and copied from there, so viewing_ must be up to date before a helper such as
 * applyInteractionScheme runs. Changes to node properties end with a request to the rendering
 * manager, which brings them to the screen.
 */
#include "workstation/MainWindow.h"

#include "imaging/core/DataStorage.h"
#include "imaging/core/LookupTable.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/volume3d/VolumeRenderScene.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/tools/ToolStackSetup.h"
#include "viewer/viewports/ViewportSet.h"

#include <QLabel>
#include <QToolButton>

#include <utility>

#include <vtkCamera.h>
#include <vtkRenderer.h>

namespace velk {

namespace {

// Returns the trimmed text: " Chest " gives "Chest", and text of blanks alone gives the fallback.
QString OrFallback(const QString& text, const char* fallback) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString::fromUtf8(fallback) : trimmed;
}

}  // namespace

// With no data, or no bounding geometry for it, the crosshair stays where it is.
void MainWindow::centreCrosshair() {
    if (dataStorage_->empty()) return;
    if (const auto bounds = dataStorage_->computeBoundingGeometry()) {
        mpr_.applyCrosshairPosition(bounds->centre());
        showCrosshairMove();
    }
}

void MainWindow::resetWindowLevel() {
    // The bounds -160 to 240 make a window 400 wide, centred on 40.
    viewing_.levelWindow.setWindowBounds(-160.0, 240.0, true);
    for (const img::DataNodePtr& node : dataStorage_->all()) {
        // Nodes without a level window are passed over, so the reset does not give them one.
        if (node->hasProperty("levelwindow"))
            node->setProperty("levelwindow", viewing_.levelWindow);
    }
    levelWindowSlider_->update();
    rendering_->requestUpdateAll();
}

// The table is chosen afresh from invertTones, so repeated calls give the same result. Without an
// image node nothing happens, and the flag waits in viewing_ for a later call.
void MainWindow::applyImageLookupTable() {
    if (!imageNode_) return;
    imageNode_->setProperty(
        "LookupTable",
        img::LookupTable(viewing_.invertTones ? img::LookupTableType::InverseGrayscale
                                              : img::LookupTableType::Grayscale));
    // The level window applies before the table.
    imageNode_->setProperty("Image Rendering.Mode", 1);
    rendering_->requestUpdateAll();
}

void MainWindow::setToolMode(ToolMode mode) {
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
    // A mode that is not in the table leaves all ten buttons unchecked.
    for (const auto& [button, buttonMode] : tools) button->setChecked(buttonMode == mode);
    rail.mprLines->setChecked(viewing_.guideLinesVisible);
    applyInteractionScheme();
    updateViewportCursors();
    refreshGuideOverlays();
}

// Does nothing until the viewports exist, and then saves no hanging protocol either. Past that
// check the level window slider must already exist, because its manager is handed to each view's
// tools. The three views share cameras_.
void MainWindow::applyInteractionScheme() {
    if (!viewports_) return;
    for (const MprPlane plane : kMprPlanes) {
        SetUpToolStack(viewports_->view(plane), viewing_.toolMode, cameras_,
                       levelWindowSlider_->levelWindowManager());
    }
    saveHangingProtocol();
}

void MainWindow::updateVolumePanel(const img::ImagePtr& image) {
    if (!image || !imageNode_) return;
    Volume3DPanel& panel = viewports_->volumePanel();
    // A volume needs at least two slices: 512 x 512 x 1 does not count, 512 x 512 x 2 does.
    // Rendering also needs a 3D view, so without OpenGL it stays off even for a real volume.
    const bool volumetric = image->dims()[2] > 1;
    viewing_.volumeRenderingEnabled = volumetric && panel.hasView();
    imageNode_->setProperty(img::VolumeRenderScene::kVolumeRendering,
                            viewing_.volumeRenderingEnabled);
    imageNode_->setProperty(img::VolumeRenderScene::kBlendMode, 0);
    // The series falls back twice: a blank description gives way to the series UID, and a blank
    // UID to the fixed text. Passing the three values in one arg() call replaces the markers in a
    // single pass, so a "%2" inside a patient's name is not taken for a marker.
    const QString header =
        QStringLiteral("%1  |  Study: %2  |  Series: %3")
            .arg(OrFallback(study_.patientName, "Unnamed patient"),
                 OrFallback(study_.studyInstanceUID, "Study UID unavailable"),
                 OrFallback(study_.seriesDescription.trimmed().isEmpty() ? study_.seriesInstanceUID
                                                                         : study_.seriesDescription,
                            "Series identity unavailable"));
    panel.headerLabel()->setText(header);
    panel.headerLabel()->setToolTip(header);
    // The header is already set at this point, so a panel without a 3D view still names the study;
    // the rest needs the view.
    if (!panel.hasView()) return;
    // The node is handed over for a single slice too; its volume rendering property, set above, is
    // then false.
    panel.view()->setDataNode(imageNode_);
    panel.infoLabel()->setText(
        volumetric ? QStringLiteral("GPU composite rendering  |  Drag to rotate  |  Wheel to zoom")
                   : QStringLiteral("3D rendering unavailable for non-volumetric data"));
    rendering_->requestUpdate(panel.view());
}

// Without OpenGL there is no view and nothing to reset. ResetCamera fits the scene first, and the
// turns then move the camera around the focal point.
void MainWindow::reset3DCamera() {
    img::VolumeView3D* view = viewports_->volumePanel().view();
    if (view == nullptr) return;
    vtkRenderer* renderer = view->renderer();
    renderer->ResetCamera();
    if (vtkCamera* camera = renderer->GetActiveCamera()) {
        camera->Azimuth(25.0);
        camera->Elevation(15.0);
        // Elevation moves the camera but not its up vector, so the two are made perpendicular
        // again.
        camera->OrthogonalizeViewUp();
    }
    // The clipping planes depend on where the camera stands, so they are computed again after the
    // turns; with the old range, parts of the volume could be cut off.
    renderer->ResetCameraClippingRange();
    view->update();
}

void MainWindow::applyThickSlab() {}

void MainWindow::syncFlipButtons() {}

}  // namespace velk
