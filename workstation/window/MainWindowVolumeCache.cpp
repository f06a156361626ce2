/*
 * Loads a study from the local volume cache in the background and puts the result on screen. A
 * finished load is first checked against its ticket, then displayed, passed on to the DICOM
 * fallback or reported as a failure. Display starts by clearing what the previous study left in
 * the data storage, states and controls, and only then applies the new image's geometry, flags and
 * view mode. Volumetric studies also get their measurements, key images, findings and reading
 * state back.
 */
#include "workstation/window/MainWindow.h"

#include "app/settings/ViewerCacheSettings.h"
#include "core/CorrelationId.h"
#include "core/Logger.h"
#include "imaging/core/DataStorage.h"
#include "imaging/views/RenderingManager.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/study/BackgroundTask.h"
#include "viewer/study/DicomFallbackDisplay.h"
#include "viewer/viewports/MprViewProperties.h"
#include "viewer/viewports/ViewportSet.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <utility>
#include <vector>

namespace velk {

namespace {

// Built from the executable's folder, not the working directory, so the result does not depend on
// where the program was started.
QString ManifestSchemaPath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/resources/contracts/volume-cache-manifest.v1.0.json");
}

// For the log: {512, 512, 300} becomes 512×512×300.
std::string DimsText(const std::array<std::int32_t, 3>& dims) {
    return std::to_string(dims[0]) + "\u00D7" + std::to_string(dims[1]) + "\u00D7" +
           std::to_string(dims[2]);
}

}  // namespace

void MainWindow::startVolumeCacheLoad(const Ticket& ticket) {
    // The work function captures copies and not the window, so the worker reads no member that a
    // newly opened study may be changing. Only the completion function uses the window, with its
    // own copy of the ticket.
    RunInBackground(
        *this,
        [cacheRoot = ReadViewerCacheDir(QSettings()), scope = storageScope_,
         uid = study_.studyInstanceUID, schema = ManifestSchemaPath()] {
            return LoadStudyFromVolumeCache(cacheRoot, scope, uid, schema);
        },
        [this, ticket](VolumeCacheLoad load) {
            onVolumeCacheLoadFinished(ticket, std::move(load));
        });
}

void MainWindow::onVolumeCacheLoadFinished(const Ticket& ticket, VolumeCacheLoad load) {
    // If another study was opened meanwhile, the late result is logged and dropped. It leaves the
    // screen and the busy state alone, as these now belong to the newer load.
    if (!isLoadTicketCurrent(ticket)) {
        LogFields fields;
        AddLogField(fields, "studyInstanceUID", ticket.studyInstanceUID);
        Logger::Instance().Info("MainWindow", "Discarded stale volume-cache load result",
                                std::move(fields));
        return;
    }
    switch (load.outcome.action) {
        case CacheLoadAction::Loaded:
            // Busy off first, as after a PACS load, so that the display's status line stays.
            setBusy(false, QString());
            displayCachedVolume(std::move(load));
            break;
        // The braces are needed because fields is initialised here, and a jump to the next case
        // may not cross that. Busy is not switched off in this branch, since loading goes on with
        // the fallback.
        case CacheLoadAction::FallBackToDicom: {
            LogFields fields;
            AddLogField(fields, "reason", load.outcome.message);
            Logger::Instance().Warn("MainWindow", "Cache load failed \u2014 falling back to DICOM",
                                    std::move(fields));
            startOrthancFallbackLoad(ticket);
            break;
        }
        case CacheLoadAction::Abort:
            showLoadFailure(QString::fromStdString(load.outcome.message), false);
            setBusy(false, QString());
            break;
    }
}

void MainWindow::displayCachedVolume(VolumeCacheLoad load) {
    // The lines of the display carry the id under which the volume was converted.
    const ScopedCorrelationId correlation(load.correlationId);
    // Returning here, before the reset in showLoadedImage(), leaves the viewer's present contents
    // in place.
    if (!load.image) {
        showLoadFailure(QStringLiteral("MitkImageAdapter returned null"), false);
        return;
    }
    DicomFallbackDisplay display;
    display.volumetric = true;
    display.mode = ViewMode::Mpr;
    display.note = QStringLiteral("Volumetric study loaded in MPR mode (%1).").arg(study_.modality);
    displayLoadedImage(load.image, display,
                       QStringLiteral("Loaded from local cache: %1").arg(study_.studyInstanceUID));
    LogFields fields;
    AddLogField(fields, "study", load.studyInstanceUID);
    AddLogField(fields, "dims", DimsText(load.dimensions));
    Logger::Instance().Info("MainWindow", "Volume displayed", std::move(fields));
}

void MainWindow::displayLoadedImage(const img::ImagePtr& image, const DicomFallbackDisplay& display,
                                    const QString& statusText) {
    // Must come first: it runs resetViewerState(), which would otherwise wipe the geometry and
    // study flags set below. The image must not be null, as its geometry is read without a check.
    showLoadedImage(image, study_.studyInstanceUID);
    resetWindowLevel();
    for (const MprPlane plane : kMprPlanes) {
        img::SliceNavigator& navigator = viewports_->view(plane).sliceNavigationController();
        navigator.setInputGeometry(image->geometry());
        navigator.update();
    }
    mpr_.setImageGeometry(image->geometry());
    viewing_.mirrorLeftRight = display.mirror;
    viewing_.flipTopBottom = display.flip;
    viewing_.panoramicUpright = display.panoramaUpright;
    setViewMode(display.mode, display.note);
    // The bounds come from the data storage, which by now holds the new node; without bounds the
    // views are not initialised again.
    if (const auto bounds = dataStorage_->computeBoundingGeometry()) {
        rendering_->initializeViews(*bounds, true);
    }
    if (display.volumetric) {
        centreCrosshair();
        loadMeasurements();
        loadKeyImages();
        loadFindings();
        restoreReadingState();
        // Runs once control is back in the event loop, thus after the rest of this method, and not
        // at all if the window is destroyed first.
        QTimer::singleShot(0, this, &MainWindow::reset3DCamera);
    } else {
        // The views' reset above framed the stored plane; the review shows the flags' one.
        orient2DView();
    }
    // Set after the steps above, so this text replaces any status line they wrote.
    statusLabel_->setText(statusText);
    saveSessionState();
    rememberRecentStudy(study_.orthancId, study_.studyInstanceUID, study_.patientName,
                        study_.modality, study_.studyDate);
}

void MainWindow::showLoadedImage(const img::ImagePtr& image, const QString& nodeName) {
    resetViewerState();
    auto node = std::make_shared<img::DataNode>(nodeName.toStdString());
    node->setImage(image);
    // Name, image and property are set before add(), so the storage receives a finished node.
    node->setProperty("binary", false);
    dataStorage_->add(node);
    imageNode_ = std::move(node);
    applyImageLookupTable();
    updateVolumePanel(image);
}

void MainWindow::resetViewerState() {
    // Nothing to remove on the first load. Later the node leaves the storage before the pointer is
    // dropped, as remove() needs it, so images of successive studies do not pile up.
    if (imageNode_) {
        dataStorage_->remove(imageNode_);
        imageNode_.reset();
    }
    mpr_.resetViewerState();
    mpr_.setImageGeometry(std::nullopt);
    // Follows the clearing of the geometry, so the guides are refreshed without the old study's
    // planes.
    refreshGuideOverlays();
    viewing_.clearStudyFlags();
    viewports_->volumePanel().reset();
    applyViewportLayout(ViewportLayout::Quad, ViewportSlot::Axial);
    resetStudyControls();
    syncFlipButtons();
}

void MainWindow::resetStudyControls() {
    StudyControlsGroup& group = *headerBar_->studyControls();
    group.tonesBadge()->setText(QStringLiteral("Normal tones"));
    group.orientationBadge()->setText(QStringLiteral("Original view"));
    for (const MprPlane plane : kMprPlanes) {
        const int index = MprPlaneIndex(plane);
        group.sliceLabels()[index]->setText(
            QStringLiteral("%1 1/1").arg(MprViewPropertiesOf(plane).name));
        QSpinBox* slice = group.sliceSpinBoxes()[index];
        // Without the blocker, lowering the maximum from, say, 300 to 1 would pull a value of 120
        // down to 1 and emit valueChanged, as if the user had changed slice.
        const QSignalBlocker blocker(slice);
        slice->setMaximum(1);
        slice->setValue(1);
    }
    const ToolRailControls& rail = toolRail_->controls();
    // Gathers the invert and plane buttons of both header and tool rail, so that the two stay
    // alike. Afterwards no plane button is checked until setActivePlane() runs.
    std::vector<QAbstractButton*> unchecked{group.invertButton(), rail.invert};
    for (const MprPlane plane : kMprPlanes) {
        unchecked.push_back(group.planeButtons()[MprPlaneIndex(plane)]);
        unchecked.push_back(rail.planes[MprPlaneIndex(plane)]);
    }
    for (QAbstractButton* button : unchecked) {
        const QSignalBlocker blocker(button);
        button->setChecked(false);
    }
}

}  // namespace velk
