/*
 * Loads a study's images from the PACS when asked by ticket, and shows either the picture or the
 * failure. A load object does the work and reports by signals; its single result lands in
 * onOrthancLoadFinished, which sends it to the display, the retry offer or the incomplete-series
 * rejection. The ticket ties each load to the study that was open when it was issued, so an
 * outdated one can be told apart.
 */
#include "workstation/window/MainWindow.h"

#include "api/VelkApiClient.h"
#include "core/Logger.h"
#include "viewer/study/BackgroundFailureText.h"
#include "viewer/study/DicomFallbackDisplay.h"
#include "viewer/study/DicomSeriesLoad.h"
#include "viewer/study/IncompleteDicomSeriesError.h"
#include "viewer/study/OrthancFallbackLoad.h"
#include "viewer/study/SeriesChoiceDialog.h"
#include "workstation/startup/PrivateSessionFolder.h"

#include <QMessageBox>

#include <utility>

namespace velk {

void MainWindow::startOrthancFallbackLoad(const Ticket& ticket) {
    // An outdated ticket returns before setBusy, since the busy state may by now belong to a newer
    // load.
    if (!isLoadTicketCurrent(ticket)) return;
    setBusy(true, QStringLiteral("Selecting the fastest authorized study source..."));
    OrthancFallbackInputs inputs{client_,
                                 storageScope_,
                                 sessionFolder_->path(),
                                 QString::fromStdString(ticket.orthancId),
                                 QString::fromStdString(ticket.studyInstanceUID),
                                 load_.cancelFlag};
    // The check keeps its own copy of the ticket, so the load can ask at any later moment whether
    // its study is still the open one. The window is the parent and deletes the load with itself
    // at the latest.
    auto* load = new OrthancFallbackLoad(
        std::move(inputs), [this, ticket] { return isLoadTicketCurrent(ticket); },
        [this](const std::vector<OrthancSeriesSummary>& series) {
            return ChooseDiagnosticSeries(series, this);
        },
        this);
    // All signals are connected before start(), so that one emitted during start() is not lost.
    connect(load, &OrthancFallbackLoad::loadStarted, this, [this] {
        setBusy(
            true,
            QStringLiteral("Loading selected DICOM series from %1...").arg(client_->SourceLabel()));
    });
    connect(load, &OrthancFallbackLoad::progress, this, &MainWindow::updateLoadingOverlay);
    connect(load, &OrthancFallbackLoad::failed, this,
            [this](const QString& message) { showLoadFailure(message, true); });
    connect(load, &OrthancFallbackLoad::loaded, this, &MainWindow::onOrthancLoadFinished);
    load->start();
}

void MainWindow::onOrthancLoadFinished(const OrthancImageLoadResult& result) {
    // Busy ends first because setBusy writes "Ready" and disables the retry action; called later,
    // it would wipe out the failure text and the retry offer set below.
    setBusy(false, QString());
    try {
        switch (result.status) {
            case OrthancLoadStatus::Incomplete:
                rejectIncompleteSeries(QString::fromStdString(result.message));
                break;
            case OrthancLoadStatus::Failed:
                showLoadFailure(QString::fromStdString(result.message), true);
                break;
            case OrthancLoadStatus::Ok:
                study_.seriesInstanceUID = QString::fromStdString(result.series.seriesInstanceUID);
                study_.seriesDescription = QString::fromStdString(result.series.seriesDescription);
                // A series without a modality keeps the one the study was opened with. This has to
                // be settled before the display call, which plans by study_.modality.
                if (!result.series.modality.empty()) {
                    study_.modality = QString::fromStdString(result.series.modality);
                }
                displayDicomFallbackImage(result.image);
                break;
        }
    } catch (const IncompleteDicomSeriesError& error) {
        // Handlers are tried in order, so this one must stand ahead of the general std::exception
        // handler to get the stricter rejection.
        rejectIncompleteSeries(DescribeBackgroundFailure(error));
    } catch (const std::exception& error) {
        showLoadFailure(DescribeBackgroundFailure(error), true);
    } catch (...) {
        // Qt does not support exceptions passing through signal delivery, so other thrown types
        // are also turned into a failure message here.
        showLoadFailure(QStringLiteral("Unknown exception while loading from Orthanc"), true);
    }
}

// The order matters: the view is emptied, the mode change writes its note, and only then does
// showLoadFailure set the status text and enable retry. The modal box comes last, so the window
// behind it is already in its final state.
void MainWindow::rejectIncompleteSeries(const QString& message) {
    // No partial stack stays on screen; the study stays open so that a retry can mend it.
    resetViewerState();
    setViewMode(
        ViewMode::None,
        QStringLiteral("Incomplete DICOM series rejected; retry after PACS import completes."));
    showLoadFailure(message, true);
    QMessageBox::warning(
        this, QStringLiteral("Incomplete DICOM Series"),
        message + QStringLiteral("\n\nThe partial stack was not opened as a 3D volume. "
                                 "Wait for the PACS import to finish, click Retry "
                                 "from PACS, and select a complete diagnostic series."),
        QMessageBox::Ok);
}

void MainWindow::displayDicomFallbackImage(img::ImagePtr image) {
    if (!image) {
        // Not retryable: this sets failedBeyondRetry, which lets openStudy accept the same study
        // again instead of returning early.
        showLoadFailure(QStringLiteral("MITK DICOM fallback returned null image"), false);
        return;
    }
    const DicomFallbackDisplay display = PlanDicomFallbackDisplay(
        image, study_.modality, study_.seriesInstanceUID, study_.seriesDescription);
    displayLoadedImage(
        image, display,
        DicomFallbackStatusText(display, client_->SourceLabel(), study_.studyInstanceUID));
    LogFields fields;
    AddLogField(fields, "study", study_.studyInstanceUID.toStdString());
    AddLogField(fields, "dimensions", FormatImageDimensions(image));
    AddLogField(fields, "mode", display.volumetric ? "volume" : "2d");
    Logger::Instance().Info("MainWindow",
                            display.volumetric ? "DICOM fallback volume displayed"
                                               : "DICOM fallback image displayed in 2D mode",
                            std::move(fields));
}

}  // namespace velk
