#include "app/ShellActions.h"

#include "api/VelkApiClient.h"
#include "core/Logger.h"
#include "core/TelemetryEmitter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <utility>

namespace velk {

ShellActions::ShellActions(std::shared_ptr<VelkApiClient> client, QWidget& window, QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      window_(window),
      telemetryTimer_(new QTimer(this)) {
    telemetryTimer_->setInterval(5000);
    connect(telemetryTimer_, &QTimer::timeout, this, &ShellActions::flushTelemetry);
    telemetryTimer_->start();
}

void ShellActions::signOut() {
    client_->PostViewerAudit(QStringLiteral("SESSION_END"));
    client_->ClearSession();
    QCoreApplication::quit();
}

// The settings dialog and the diagnostics pane come with the shell's later widgets.
void ShellActions::onSettingsRequested() {}

void ShellActions::onShowDiagnostics(bool) {}

void ShellActions::promptRecoverSession(const std::function<void()>& recover) {
    const QMessageBox::StandardButton answer = QMessageBox::question(
        &window_, QStringLiteral("Recover Session"),
        QStringLiteral("The application closed unexpectedly.\n\nReopen the last study?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) recover();
}

void ShellActions::openDicomFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        &window_, QStringLiteral("Open DICOM Folder"), QDir::homePath(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    LogFields fields;
    AddLogField(fields, "path", folder.toStdString());
    Logger::Instance().Info("MainWindow", "DICOM folder open requested", std::move(fields));
}

void ShellActions::flushTelemetry() {
    (void)TelemetryEmitter::Instance().Flush();
}

}  // namespace velk
