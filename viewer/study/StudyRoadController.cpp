/*
 * Leads a study from the open request to the screen: first the local volume cache, then, if that
 * cannot serve it, a series downloaded from the PACS. Each attempt carries a ticket, and closing,
 * cancelling or retrying makes earlier tickets stale, so late results are dropped instead of being
 * drawn over another study. A separate cancel flag tells running tasks to stop. setBusy resets the
 * status line and the retry action, so the code that reports a result calls it first and writes
 * its own text afterwards. All of this state belongs to the GUI thread; the tasks get copies.
 */
#include "viewer/study/StudyRoadController.h"

#include "api/VelkApiClient.h"
#include "core/CorrelationId.h"
#include "core/Logger.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/LoadingOverlay.h"
#include "viewer/chrome/ViewModeController.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/readingstate/ReadingStateController.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/study/BackgroundFailureText.h"
#include "viewer/study/BackgroundTask.h"
#include "viewer/study/DicomFallbackDisplay.h"
#include "viewer/study/DicomSeriesLoad.h"
#include "viewer/study/IncompleteDicomSeriesError.h"
#include "viewer/study/InconsistentDicomSeriesError.h"
#include "viewer/study/OrthancFallbackLoad.h"
#include "viewer/study/SeriesChoiceDialog.h"
#include "viewer/study/StudyDisplay.h"
#include "viewer/viewports/ViewportSet.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <string>
#include <utility>

namespace velk {

namespace {

// The audit post may wait up to 5 s for the gateway: on the pool, so the window shows the
// load at once and never waits in a nested event loop that could run another open meanwhile.
void PostStudyOpenInBackground(std::shared_ptr<VelkApiClient> client, QString studyUID) {
    (void)QtConcurrent::run(QThreadPool::globalInstance(),
                            [client = std::move(client), target = std::move(studyUID)] {
                                // The task holds its own reference to the client and its own copy
                                // of the id, so it depends on nothing in the controller.
                                client->PostViewerAudit(QStringLiteral("STUDY_OPEN"), target);
                            });
}

QString ManifestSchemaPath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/resources/contracts/volume-cache-manifest.v1.0.json");
}

// For example, {512, 512, 300} gives 512×512×300.
std::string DimsText(const std::array<std::int32_t, 3>& dims) {
    return std::to_string(dims[0]) + "\u00D7" + std::to_string(dims[1]) + "\u00D7" +
           std::to_string(dims[2]);
}

}  // namespace

StudyRoadController::StudyRoadController(OpenStudy& study, StudyLoadControl& load,
                                         Services services, const Widgets& widgets,
                                         const Parts& parts, QObject* parent)
    : QObject(parent),
      study_(study),
      load_(load),
      services_(std::move(services)),
      widgets_(widgets),
      parts_(parts) {
    // Cancelling drops the study altogether, while the retry action below keeps it open and goes
    // to the PACS again.
    connect(widgets_.loadingOverlay.cancelButton(), &QAbstractButton::clicked, this,
            &StudyRoadController::cancelStudyLoading);
    connect(&widgets_.retryFromPacs, &QAction::triggered, this,
            &StudyRoadController::onRetryFromOrthanc);
}

void StudyRoadController::openStudy(const QString& orthancId, const QString& studyUID,
                                    const QString& patientName, const QString& modality,
                                    const QString& studyDate) {
    // The same study open or loading: nothing to do, unless its last load failed in a way
    // only opening it again can mend.
    if (orthancId == study_.orthancId && !load_.failedBeyondRetry) return;
    // Closing raises the old load's cancel flag, so the flag is renewed after it; in the other
    // order the new load would start out cancelled.
    closeStudy();
    load_.renewCancelFlag();
    // Has to be filled before the cache read starts, which takes its UID from study_, and before
    // any ticket is tested, as the test compares the ticket's ids with study_.
    study_ = {orthancId, studyUID, patientName, modality, studyDate, {}, {}, {}};
    // A UID made of blanks counts as missing.
    widgets_.reportInWord.setEnabled(!studyUID.trimmed().isEmpty());
    const Ticket ticket = load_.guard.IssueTicket(orthancId.toStdString(), studyUID.toStdString());
    // The read starts first: the busy state's layout and paint then run beside it. Its result
    // comes through the event loop, so always after the busy state.
    startVolumeCacheLoad(ticket);
    setBusy(true, QStringLiteral("Checking volume cache\u2026"));
    PostStudyOpenInBackground(services_.client, studyUID);
}

// Also used by openStudy with nothing open: the flag, generation and busy state are reset in any
// case, and the rest is skipped for an empty study.
void StudyRoadController::closeStudy() {
    load_.cancelRunningLoad();
    load_.guard.Invalidate();
    load_.failedBeyondRetry = false;
    setBusy(false, QString());
    if (study_.isEmpty()) return;
    // Saved while the study and its layout are still there, since dropStudy clears both.
    parts_.readingState.saveHangingProtocol();
    dropStudy();
    widgets_.retryFromPacs.setEnabled(false);
    parts_.rendering.requestUpdateAll();
    Logger::Instance().Info("MainWindow", "Study closed");
}

// Clearing the study matters for the next open: openStudy ignores a request for the id already in
// study_, so a cancelled study could otherwise not be opened again. Unlike closeStudy, this does
// not save the hanging protocol.
void StudyRoadController::cancelStudyLoading() {
    load_.cancelRunningLoad();
    load_.guard.Invalidate();
    load_.failedBeyondRetry = false;
    setBusy(false, QString());
    dropStudy();
    // Set last, because setBusy has just written "Ready".
    widgets_.status.setText(QStringLiteral("Study loading cancelled"));
}

void StudyRoadController::dropStudy() {
    // The reset goes before study_.clear(): it takes the image node out of the data storage
    // through study_.imageNode, and that handle would be gone afterwards.
    parts_.display.resetViewerState();
    study_.clear();
    widgets_.reportInWord.setEnabled(false);
    parts_.viewModes.setViewMode(ViewMode::None, QString());
    widgets_.retryFromPacs.setVisible(false);
}

// Goes directly to the PACS and does not look at the volume cache again. The study stays open, so
// its ids serve for the new ticket.
void StudyRoadController::onRetryFromOrthanc() {
    if (study_.isEmpty()) return;
    // The old flag is raised before the fresh one replaces it; swapped, these two calls would
    // cancel the retry and leave the old task running.
    load_.cancelRunningLoad();
    load_.renewCancelFlag();
    load_.failedBeyondRetry = false;
    startOrthancFallbackLoad(load_.guard.IssueTicket(study_.orthancId.toStdString(),
                                                     study_.studyInstanceUID.toStdString()));
}

// Both the generation and the ids must match. Say a ticket was issued for generation 3 and the
// user cancels: the generation moves on, and the ticket stays stale even if the same study is
// opened again.
bool StudyRoadController::isLoadTicketCurrent(const Ticket& ticket) const {
    return load_.guard.IsCurrent(ticket, study_.orthancId.toStdString(),
                                 study_.studyInstanceUID.toStdString());
}

void StudyRoadController::setBusy(bool busy, const QString& message) {
    // Ending the busy state overwrites the status line, so any text meant to last has to be set
    // after this call.
    widgets_.status.setText(busy ? message : QStringLiteral("Ready"));
    widgets_.studyBrowser.setEnabled(!busy);
    // Disabled whichever way the state changes; showLoadFailure enables it again after its own
    // call. Ending the busy state leaves its visibility as it was.
    widgets_.retryFromPacs.setEnabled(false);
    if (busy) widgets_.retryFromPacs.setVisible(false);
    widgets_.loadingOverlay.setVisible(busy);
    if (busy) {
        // The two -1 counts tell the overlay that no progress is known yet.
        widgets_.loadingOverlay.showProgress(
            message.trimmed().isEmpty() ? QStringLiteral("Preparing study") : message, -1, -1);
    }
    for (const MprPlane plane : kMprPlanes) widgets_.viewports.view(plane).setEnabled(!busy);
    // The volume panel may have no 3D view at this moment, so the pointer is tested.
    if (QWidget* volumeView = widgets_.viewports.volumePanel().view()) {
        volumeView->setEnabled(!busy);
    }
}

void StudyRoadController::showLoadFailure(const QString& message, bool retryable) {
    // The status line may have to elide it: the log keeps every word.
    LogFields fields;
    AddLogField(fields, "reason", message.toStdString());
    Logger::Instance().Warn("MainWindow", "Study load failed", std::move(fields));
    // Precedes the lines below, because it would otherwise replace the message with "Ready" and
    // disable the retry action again.
    setBusy(false, QString());
    widgets_.status.setText(QStringLiteral("Load failed \u2014 ") + message);
    widgets_.retryFromPacs.setEnabled(retryable);
    widgets_.retryFromPacs.setVisible(retryable);
    // openStudy reads this: after a failure that cannot be retried, choosing the same study again
    // loads it afresh; after a retryable one that request is ignored and the retry action is the
    // way on.
    load_.failedBeyondRetry = !retryable;
    if (retryable) return;
    // The modal box runs an event loop of its own, so the state is complete before it opens.
    // Retryable failures return above and show no box here.
    QMessageBox::critical(&widgets_.dialogParent, QStringLiteral("Load Error"),
                          QStringLiteral("Could not load imaging data.\n\n") + message +
                              QStringLiteral("\n\nCheck your Velk connection and confirm that "
                                             "the study is still available."));
}

void StudyRoadController::startVolumeCacheLoad(const Ticket& ticket) {
    RunInBackground(
        *this,
        [cacheRoot = services_.readCacheChoice().root, scope = services_.storageScope,
         uid = study_.studyInstanceUID, schema = ManifestSchemaPath()] {
            return LoadStudyFromVolumeCache(cacheRoot, scope, uid, schema);
        },
        [this, ticket](VolumeCacheLoad load) {
            onVolumeCacheLoadFinished(ticket, std::move(load));
        });
}

void StudyRoadController::onVolumeCacheLoadFinished(const Ticket& ticket, VolumeCacheLoad load) {
    // Comes before anything is touched: by now another study may be open, and its busy state and
    // overlay must stay as they are.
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
        case CacheLoadAction::FallBackToDicom: {
            LogFields fields;
            AddLogField(fields, "reason", load.outcome.message);
            Logger::Instance().Warn("MainWindow", "Cache load failed \u2014 falling back to DICOM",
                                    std::move(fields));
            // The same ticket goes on to the PACS load, since both roads belong to one open
            // request; a close or cancel during either makes it stale.
            startOrthancFallbackLoad(ticket);
            break;
        }
        case CacheLoadAction::Abort:
            showLoadFailure(QString::fromStdString(load.outcome.message), false);
            setBusy(false, QString());
            break;
    }
}

void StudyRoadController::displayCachedVolume(VolumeCacheLoad load) {
    // The lines of the display carry the id under which the volume was converted.
    const ScopedCorrelationId correlation(load.correlationId);
    // A load can be reported as Loaded and still bring no image, because the conversion gives null
    // for an empty buffer or mismatched sizes.
    if (!load.image) {
        showLoadFailure(QStringLiteral("MitkImageAdapter returned null"), false);
        return;
    }
    // A cached volume goes straight to MPR, without the planning step that a PACS image passes
    // through.
    DicomFallbackDisplay display;
    display.volumetric = true;
    display.mode = ViewMode::Mpr;
    display.note = QStringLiteral("Volumetric study loaded in MPR mode (%1).").arg(study_.modality);
    parts_.display.displayLoadedImage(
        load.image, display,
        QStringLiteral("Loaded from local cache: %1").arg(study_.studyInstanceUID));
    LogFields fields;
    AddLogField(fields, "study", load.studyInstanceUID);
    AddLogField(fields, "dims", DimsText(load.dimensions));
    Logger::Instance().Info("MainWindow", "Volume displayed", std::move(fields));
}

// Reached from a failed cache read and from the retry action. The listing, the series choice and
// the download then run inside the OrthancFallbackLoad, which reports back through the signals
// connected below.
void StudyRoadController::startOrthancFallbackLoad(const Ticket& ticket) {
    if (!isLoadTicketCurrent(ticket)) return;
    setBusy(true, QStringLiteral("Selecting the fastest authorized study source..."));
    // The ids come from the ticket, and the cancel flag is a shared pointer copied now: when a
    // later load renews load_.cancelFlag, this load keeps the one that was raised for it.
    OrthancFallbackInputs inputs{services_.client,
                                 services_.storageScope,
                                 services_.sessionFolder,
                                 services_.readCacheChoice(),
                                 QString::fromStdString(ticket.orthancId),
                                 QString::fromStdString(ticket.studyInstanceUID),
                                 load_.cancelFlag};
    // Not deleted here: the object removes itself when finished, and the parent takes care of it
    // if the controller goes first.
    auto* load = new OrthancFallbackLoad(
        std::move(inputs), [this, ticket] { return isLoadTicketCurrent(ticket); },
        [this](const std::vector<OrthancSeriesSummary>& series) {
            return ChooseDiagnosticSeries(series, &widgets_.dialogParent);
        },
        this);
    // Fires once a series is chosen and replaces the "Selecting" text set above with the name of
    // the source.
    connect(load, &OrthancFallbackLoad::loadStarted, this, [this] {
        setBusy(true, QStringLiteral("Loading selected DICOM series from %1...")
                          .arg(services_.client->SourceLabel()));
    });
    // A superseded load may still report its transfer: only the current one's reaches the
    // loading overlay.
    connect(load, &OrthancFallbackLoad::progress, this,
            [this, ticket](const QString& detail, int done, int total) {
                if (isLoadTicketCurrent(ticket)) {
                    widgets_.loadingOverlay.showProgress(detail, done, total);
                }
            });
    // Failures of the listing, as well as a cancelled choice, arrive here and leave the retry
    // action available.
    connect(load, &OrthancFallbackLoad::failed, this,
            [this](const QString& message) { showLoadFailure(message, true); });
    // Needs no ticket test in the slot, as OrthancFallbackLoad emits loaded just for a load that
    // is still current.
    connect(load, &OrthancFallbackLoad::loaded, this, &StudyRoadController::onOrthancLoadFinished);
    // Started after the connections are made, so that no signal is missed.
    load->start();
}

void StudyRoadController::onOrthancLoadFinished(const OrthancImageLoadResult& result) {
    // Done first, so that the status text written by the display or by a failure is the one that
    // remains.
    setBusy(false, QString());
    // The task itself reports through its status; the handlers below are for exceptions thrown on
    // this thread while the image is being displayed.
    try {
        switch (result.status) {
            case OrthancLoadStatus::Incomplete:
            case OrthancLoadStatus::Inconsistent:
                rejectIncompleteSeries(result.status, QString::fromStdString(result.message));
                break;
            case OrthancLoadStatus::Failed:
                showLoadFailure(QString::fromStdString(result.message), true);
                break;
            case OrthancLoadStatus::Ok:
                // Stored before the image is shown, because displayDicomFallbackImage plans the
                // view from the series UID, description and modality in study_.
                study_.seriesInstanceUID = QString::fromStdString(result.series.seriesInstanceUID);
                study_.seriesDescription = QString::fromStdString(result.series.seriesDescription);
                // A series without a modality keeps the one given when the study was opened.
                if (!result.series.modality.empty()) {
                    study_.modality = QString::fromStdString(result.series.modality);
                }
                displayDicomFallbackImage(result.image, result.seriesImages);
                break;
        }
    } catch (const InconsistentDicomSeriesError& error) {
        rejectIncompleteSeries(OrthancLoadStatus::Inconsistent, DescribeBackgroundFailure(error));
    } catch (const IncompleteDicomSeriesError& error) {
        rejectIncompleteSeries(OrthancLoadStatus::Incomplete, DescribeBackgroundFailure(error));
    } catch (const std::exception& error) {
        showLoadFailure(DescribeBackgroundFailure(error), true);
    } catch (...) {
        showLoadFailure(QStringLiteral("Unknown exception while loading from Orthanc"), true);
    }
}

void StudyRoadController::rejectIncompleteSeries(OrthancLoadStatus status, const QString& message) {
    // Waiting for the import cannot mend repeated positions: that series needs its own advice.
    const bool repeated = status == OrthancLoadStatus::Inconsistent;
    // No partial stack stays on screen; the study stays open so that a retry can mend it.
    parts_.display.resetViewerState();
    // Follows the reset, which would otherwise put the standard layout back over this empty mode
    // and its note.
    parts_.viewModes.setViewMode(
        ViewMode::None,
        repeated ? QStringLiteral("Inconsistent DICOM series rejected.")
                 : QStringLiteral(
                       "Incomplete DICOM series rejected; retry after PACS import completes."));
    // Passing true keeps the study open for a retry and skips the error box in showLoadFailure, so
    // the user sees one dialog, the warning below.
    showLoadFailure(message, true);
    // Opened last because it blocks in its own event loop: by then the status line and the retry
    // action are already set behind it.
    QMessageBox::warning(
        &widgets_.dialogParent,
        repeated ? QStringLiteral("Inconsistent DICOM Series")
                 : QStringLiteral("Incomplete DICOM Series"),
        message + (repeated ? QStringLiteral("\n\nThe series repeats slice positions and cannot "
                                             "be shown as one volume. Click Retry from PACS to "
                                             "select another series, or ask for the study to be "
                                             "sent to the PACS again.")
                            : QStringLiteral("\n\nThe partial stack was not opened as a 3D "
                                             "volume. Wait for the PACS import to finish, click "
                                             "Retry from PACS, and select a complete diagnostic "
                                             "series.")),
        QMessageBox::Ok);
}

void StudyRoadController::displayDicomFallbackImage(const img::ImagePtr& image,
                                                    std::size_t seriesImages) {
    // Tested before the planning and the display, which read the image's geometry. This failure
    // offers no retry, unlike the errors that come back from the load task.
    if (!image) {
        showLoadFailure(QStringLiteral("MITK DICOM fallback returned null image"), false);
        return;
    }
    // seriesImages takes part in the plan since the image may be just the first of several single
    // images in its series; 1 means it stands alone.
    const DicomFallbackDisplay display = PlanDicomFallbackDisplay(
        image, seriesImages, study_.modality, study_.seriesInstanceUID, study_.seriesDescription);
    parts_.display.displayLoadedImage(
        image, display,
        DicomFallbackStatusText(display, services_.client->SourceLabel(), study_.studyInstanceUID));
    LogFields fields;
    AddLogField(fields, "study", study_.studyInstanceUID.toStdString());
    AddLogField(fields, "dimensions", FormatImageDimensions(image));
    // The log repeats the planner's decision, so a study shown flat instead of as a volume can be
    // traced from its dimensions and mode.
    AddLogField(fields, "mode", display.volumetric ? "volume" : "2d");
    Logger::Instance().Info("MainWindow",
                            display.volumetric ? "DICOM fallback volume displayed"
                                               : "DICOM fallback image displayed in 2D mode",
                            std::move(fields));
}

}  // namespace velk
