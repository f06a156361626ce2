/*
 * Reports a workspace that could not be built, then lets go of the crash lock and flushes the
 * records.
 */
#include "workstation/startup/StartupFailure.h"

#include <QMessageBox>

#include "core/LogFields.h"
#include "core/Logger.h"
#include "workstation/startup/SessionLock.h"
#include "workstation/startup/Shutdown.h"

namespace velk {

void ReportWorkspaceFailure(SessionLock& sessionLock, const QString& reason) {
    LogFields fields;
    AddLogField(fields, "reason", reason.toStdString());
    Logger::Instance().Error("App", "The workspace window could not be built", std::move(fields));
    // The box blocks until it is answered, so the error is logged before it.
    QMessageBox::critical(nullptr, QStringLiteral("Velk Diagnostic Viewer"),
                          QStringLiteral("The workspace could not be opened.\n\n%1").arg(reason),
                          QMessageBox::Ok);
    sessionLock.Release();
    // Without an argument EndLogging adds no closing line of its own.
    EndLogging();
}

}  // namespace velk
