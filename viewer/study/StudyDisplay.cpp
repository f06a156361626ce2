/*
 * Puts one image on screen by first taking the previous one off, then filling in the state that
 * the reset cleared. The order matters: the reset wipes the geometry, orientation flags and
 * viewport layout, so each is set after it. The image node is shared between the data storage and
 * the open study, which keeps the handle needed to remove it later. Volumes and flat images part
 * ways near the end, since the crosshair, measurements, key images and findings are loaded for
 * volumes alone.
 */
#include "viewer/study/StudyDisplay.h"

#include "imaging/core/DataStorage.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ViewModeController.h"
#include "viewer/display/DisplayController.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/display/VolumePanelController.h"
#include "viewer/findings/FindingsController.h"
#include "viewer/keyimages/KeyImageController.h"
#include "viewer/measurements/MeasurementController.h"
#include "viewer/mpr/MprState.h"
#include "viewer/mpr/MprWorkspaceController.h"
#include "viewer/readingstate/ReadingStateController.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ViewingState.h"
#include "viewer/study/DicomFallbackDisplay.h"
#include "viewer/viewports/ViewportSet.h"
#include "viewer/viewports/ViewportsController.h"

#include <QLabel>
#include <QTimer>

#include <utility>

namespace velk {

StudyDisplay::StudyDisplay(OpenStudy& study, ViewingState& viewing, MprState& mpr,
                           img::DataStorage& dataStorage, img::RenderingManager& rendering,
                           ViewportSet& viewportSet, StudyControlsGroup& header, QLabel& status,
                           const Parts& parts)
    : study_(study),
      viewing_(viewing),
      mpr_(mpr),
      dataStorage_(dataStorage),
      rendering_(rendering),
      viewportSet_(viewportSet),
      header_(header),
      status_(status),
      parts_(parts) {}

// The image must not be null: its geometry is read without a test, and both callers check before
// they call.
void StudyDisplay::displayLoadedImage(const img::ImagePtr& image,
                                      const DicomFallbackDisplay& display,
                                      const QString& statusText) {
    showLoadedImage(image);
    parts_.display.resetWindowLevel();
    for (const MprPlane plane : kMprPlanes) {
        img::SliceNavigator& navigator = viewportSet_.view(plane).sliceNavigationController();
        navigator.setInputGeometry(image->geometry());
        navigator.update();
    }
    // showLoadedImage has just set this geometry to nullopt through the reset, so it is given
    // again for the new image.
    mpr_.setImageGeometry(image->geometry());
    viewing_.setTwoDOrientation({display.mirror, display.flip, display.panoramaUpright});
    // Comes after the reset, which applies the Quad layout; set earlier, the mode's own
    // arrangement could be overridden.
    parts_.viewModes.setViewMode(display.mode, display.note);
    // Without a bounding geometry the views are left as they are.
    if (const auto bounds = dataStorage_.computeBoundingGeometry()) {
        rendering_.initializeViews(*bounds, true);
    }
    if (display.volumetric) {
        parts_.mprWorkspace.centreCrosshair();
        parts_.measurements.loadMeasurements();
        parts_.keyImages.loadKeyImages();
        parts_.findings.loadFindings();
        parts_.readingState.restoreReadingState();
        // The camera fits the 3D view at the size the grid gives it, once laid out.
        QTimer::singleShot(0, &parts_.volumePanel, &VolumePanelController::reset3DCamera);
    } else {
        // The views' reset above framed the stored plane; the review shows the flags' one,
        // with the header's texts for them.
        parts_.display.apply2DOrientation();
    }
    // Written last among the visible changes, so that the caller's text replaces whatever the
    // steps above put there.
    status_.setText(statusText);
    parts_.readingState.saveSessionState();
    parts_.readingState.rememberRecentStudy(study_.orthancId, study_.studyInstanceUID,
                                            study_.patientName, study_.modality, study_.studyDate);
}

void StudyDisplay::showLoadedImage(const img::ImagePtr& image) {
    resetViewerState();
    auto node = std::make_shared<img::DataNode>(study_.studyInstanceUID.toStdString());
    node->setImage(image);
    node->setProperty("binary", false);
    dataStorage_.add(node);
    // The storage already holds its own reference, so the pointer can be moved; resetViewerState
    // uses this one to find the node again.
    study_.imageNode = std::move(node);
    parts_.display.applyImageLookupTable();
    parts_.volumePanel.updateVolumePanel(image);
}

// Works with no image shown as well: the node is removed just when there is one, and the rest is
// simply set to its start values. The ids in study_ are left alone, so a rejected series can be
// retried.
void StudyDisplay::resetViewerState() {
    if (study_.imageNode) {
        dataStorage_.remove(study_.imageNode);
        study_.imageNode.reset();
    }
    mpr_.resetViewerState();
    mpr_.setImageGeometry(std::nullopt);
    viewing_.clearStudyFlags();
    viewportSet_.volumePanel().reset();
    parts_.viewports.applyViewportLayout(ViewportLayout::Quad, ViewportSlot::Axial);
    // The badges are put back by hand to match the flags cleared above.
    header_.tonesBadge()->setText(QStringLiteral("Normal tones"));
    header_.orientationBadge()->setText(QStringLiteral("Original view"));
    parts_.mprWorkspace.refreshSliceIndicators();
}

}  // namespace velk
