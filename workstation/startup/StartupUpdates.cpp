/*
 * Creates the update service and its progress dialog under the main window and schedules the
 * check. Qt deletes both with the window, so the returned pointers are borrowed and must not be
 * used after it is gone.
 */
#include "workstation/startup/StartupUpdates.h"

#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/BuildValues.h"
#include "app/update/DesktopUpdateService.h"
#include "workstation/startup/StartupValues.h"

namespace velk {

UpdateServiceParts StartUpdateService(QWidget& mainWindow) {
    DesktopUpdateService::RemoveStaleInstallers();
    UpdateServiceParts parts;
    parts.service = new DesktopUpdateService(
        QString::fromLatin1(startup::kApplicationVersion),
        QUrl(VendorServiceRoot() + QString::fromLatin1(startup::kReleaseManifestPath)),
        &mainWindow);

    parts.progress = new QProgressDialog(&mainWindow);
    parts.progress->setWindowTitle(QStringLiteral("Velk Diagnostic Viewer"));
    parts.progress->setLabelText(QStringLiteral("Downloading the update..."));
    parts.progress->setRange(0, 100);
    parts.progress->setMinimumDuration(0);
    // With auto-close and auto-reset off, reaching 100 neither hides nor resets the dialog;
    // whoever drives it has to do that.
    parts.progress->setAutoClose(false);
    parts.progress->setAutoReset(false);
    parts.progress->setModal(false);
    // A fresh progress dialog shows itself after its minimum duration unless it is cancelled.
    parts.progress->cancel();
    parts.progress->hide();

    // The service is the timer's context, so destroying it within the delay drops the check.
    QTimer::singleShot(startup::kUpdateCheckDelayMs, parts.service,
                       &DesktopUpdateService::CheckForUpdates);
    return parts;
}

}  // namespace velk
