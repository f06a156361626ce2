/*
 * Closes a run's records in a fixed order, crash lock, then telemetry, then the log; a clean exit
 * and a cancelled sign-in both end in EndLogging.
 */
#include "workstation/startup/Shutdown.h"

#include "core/Logger.h"
#include "core/TelemetryEmitter.h"
#include "workstation/startup/SessionLock.h"

namespace velk {

void RecordCleanShutdown(SessionLock& sessionLock) {
    sessionLock.Release();
    TelemetryEvent event;
    event.type = "event";
    event.name = "app.shutdown";
    // Emitted before EndLogging, so that the telemetry flush there covers this event too.
    TelemetryEmitter::Instance().Emit(std::move(event));
    EndLogging("Velk Desktop Workstation exiting cleanly");
}

void RecordCancelledSignIn() {
    EndLogging("Viewer sign-in cancelled");
}

void EndLogging(std::string_view lastLine) {
    TelemetryEmitter::Instance().Flush().wait_for(TelemetryEmitter::kExitWait);
    if (!lastLine.empty()) Logger::Instance().Info("App", lastLine);
    Logger::Instance().Flush();
}

}  // namespace velk
