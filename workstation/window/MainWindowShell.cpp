/*
 * Holds the window's small session-level duties: load progress, sign-out, the recovery question,
 * telemetry flushing and the DICOM folder prompt. Each stands alone and hands its work to the
 * client, a dialog or a shared service.
 */
#include "workstation/window/MainWindow.h"

#include "api/VelkApiClient.h"
#include "core/Logger.h"
#include "core/TelemetryEmitter.h"
#include "viewer/chrome/LoadingOverlay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace velk {

void MainWindow::updateLoadingOverlay(const QString& detail, int done, int total) {
    loadingOverlay_->showProgress(detail, done, total);
}

void MainWindow::signOut() {
    // The event is posted before ClearSession, while the client still holds the session it reports
    // on. quit() only asks the event loop to end, so this method still returns normally.
    client_->PostViewerAudit(QStringLiteral("SESSION_END"));
    client_->ClearSession();
    QCoreApplication::quit();
}

void MainWindow::promptRecoverSession() {
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Recover Session"),
        QStringLiteral("The application closed unexpectedly.\n\nReopen the last study?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Closing the box without choosing counts as No.
    if (answer == QMessageBox::Yes) recoverLastSession();
}

void MainWindow::flushTelemetry() {
    (void)TelemetryEmitter::Instance().Flush();
}

void MainWindow::openDicomFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Open DICOM Folder"), QDir::homePath(), QFileDialog::ShowDirsOnly);
    // The dialog returns an empty string when it is cancelled.
    if (folder.isEmpty()) return;
    LogFields fields;
    AddLogField(fields, "path", folder.toStdString());
    Logger::Instance().Info("MainWindow", "DICOM folder open requested", std::move(fields));
}

// The settings dialog and the diagnostics pane come with the shell's later widgets.
void MainWindow::onSettingsRequested() {}

void MainWindow::onShowDiagnostics(bool) {}

}  // namespace velk
