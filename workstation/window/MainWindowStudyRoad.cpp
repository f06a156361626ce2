#include "workstation/window/MainWindow.h"

#include "api/VelkApiClient.h"
#include "app/studylist/StudyBrowserWidget.h"
#include "core/Logger.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/LoadingOverlay.h"
#include "viewer/viewports/ViewportSet.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace velk {

namespace {

// The audit post may wait up to 5 s for the gateway: on the pool, so the window shows the
// load at once and never waits in a nested event loop that could run another open meanwhile.
void PostStudyOpenInBackground(std::shared_ptr<VelkApiClient> client, QString studyUID) {
    (void)QtConcurrent::run(QThreadPool::globalInstance(),
                            [client = std::move(client), target = std::move(studyUID)] {
                                client->PostViewerAudit(QStringLiteral("STUDY_OPEN"), target);
                            });
}

}  // namespace

void MainWindow::openStudy(const QString& orthancId, const QString& studyUID,
                           const QString& patientName, const QString& modality,
                           const QString& studyDate) {
    // The same study open or loading: nothing to do, unless its last load failed in a way
    // only opening it again can mend.
    if (orthancId == study_.orthancId && !load_.failedBeyondRetry) return;
    closeStudy();
    load_.renewCancelFlag();
    study_ = {orthancId, studyUID, patientName, modality, studyDate, {}, {}};
    headerBar_->reportInWordAction()->setEnabled(!studyUID.trimmed().isEmpty());
    const Ticket ticket = load_.guard.IssueTicket(orthancId.toStdString(), studyUID.toStdString());
    // The read starts first: the busy state's layout and paint then run beside it. Its result
    // comes through the event loop, so always after the busy state.
    startVolumeCacheLoad(ticket);
    setBusy(true, QStringLiteral("Checking volume cache\u2026"));
    PostStudyOpenInBackground(client_, studyUID);
}

void MainWindow::closeStudy() {
    load_.cancelRunningLoad();
    load_.guard.Invalidate();
    load_.failedBeyondRetry = false;
    setBusy(false, QString());
    if (study_.isEmpty()) return;
    saveHangingProtocol();
    resetViewerState();
    study_.clear();
    headerBar_->reportInWordAction()->setEnabled(false);
    setViewMode(ViewMode::None, QString());
    headerBar_->retryFromPacsAction()->setEnabled(false);
    headerBar_->retryFromPacsAction()->setVisible(false);
    rendering_->requestUpdateAll();
    Logger::Instance().Info("MainWindow", "Study closed");
}

void MainWindow::cancelStudyLoading() {
    load_.cancelRunningLoad();
    load_.guard.Invalidate();
    load_.failedBeyondRetry = false;
    setBusy(false, QString());
    resetViewerState();
    study_.clear();
    headerBar_->reportInWordAction()->setEnabled(false);
    setViewMode(ViewMode::None, QString());
    headerBar_->retryFromPacsAction()->setVisible(false);
    statusLabel_->setText(QStringLiteral("Study loading cancelled"));
}

void MainWindow::onRetryFromOrthanc() {
    if (study_.isEmpty()) return;
    load_.cancelRunningLoad();
    load_.renewCancelFlag();
    load_.failedBeyondRetry = false;
    startOrthancFallbackLoad(load_.guard.IssueTicket(study_.orthancId.toStdString(),
                                                     study_.studyInstanceUID.toStdString()));
}

bool MainWindow::isLoadTicketCurrent(const Ticket& ticket) const {
    return load_.guard.IsCurrent(ticket, study_.orthancId.toStdString(),
                                 study_.studyInstanceUID.toStdString());
}

void MainWindow::setBusy(bool busy, const QString& message) {
    statusLabel_->setText(busy ? message : QStringLiteral("Ready"));
    studyBrowser_->setEnabled(!busy);
    QAction* retry = headerBar_->retryFromPacsAction();
    retry->setEnabled(false);
    if (busy) retry->setVisible(false);
    loadingOverlay_->setVisible(busy);
    if (busy) {
        updateLoadingOverlay(
            message.trimmed().isEmpty() ? QStringLiteral("Preparing study") : message, -1, -1);
    }
    for (const MprPlane plane : kMprPlanes) viewports_->view(plane).setEnabled(!busy);
    if (QWidget* volumeView = viewports_->volumePanel().view()) volumeView->setEnabled(!busy);
}

void MainWindow::showLoadFailure(const QString& message, bool retryable) {
    setBusy(false, QString());
    statusLabel_->setText(QStringLiteral("Load failed \u2014 ") + message);
    headerBar_->retryFromPacsAction()->setEnabled(retryable);
    headerBar_->retryFromPacsAction()->setVisible(retryable);
    load_.failedBeyondRetry = !retryable;
    if (retryable) return;
    QMessageBox::critical(this, QStringLiteral("Load Error"),
                          QStringLiteral("Could not load imaging data.\n\n") + message +
                              QStringLiteral("\n\nCheck your Velk connection and confirm that "
                                             "the study is still available."));
}

}  // namespace velk
