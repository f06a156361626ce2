/*
 * Queues the report callback on a zero-delay timer whose closure holds its own UID and callback,
 * so the caller's arguments may be gone when it runs.
 */
#include "workstation/startup/LaunchReportHandOver.h"

#include <QTimer>

namespace velk {

void OpenLaunchReportLater(QObject* context, const QString& studyInstanceUID,
                           std::function<void(const QString&)> openWordReport) {
    QTimer::singleShot(0, context, [studyInstanceUID, open = std::move(openWordReport)] {
        open(studyInstanceUID);
    });
}

}  // namespace velk
