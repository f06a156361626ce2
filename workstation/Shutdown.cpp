#include "workstation/Shutdown.h"

#include "core/Logger.h"
#include "core/TelemetryEmitter.h"
#include "workstation/SessionLock.h"

namespace velk {

namespace {

// Waits, within the emitter's own exit bound, for the send, so that its outcome is logged
// before the log's last line.
void FlushTelemetry() {
    TelemetryEmitter::Instance().Flush().wait_for(TelemetryEmitter::kExitWait);
}

}  // namespace

void RecordCleanShutdown(const QString& configDir) {
    RemoveSessionLock(configDir);
    TelemetryEvent event;
    event.type = "event";
    event.name = "app.shutdown";
    TelemetryEmitter::Instance().Emit(std::move(event));
    FlushTelemetry();
    Logger::Instance().Info("App", "Velk Desktop Workstation exiting cleanly");
    Logger::Instance().Flush();
}

void RecordCancelledSignIn() {
    FlushTelemetry();
    Logger::Instance().Info("App", "Viewer sign-in cancelled");
    Logger::Instance().Flush();
}

}  // namespace velk
