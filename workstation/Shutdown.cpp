#include "workstation/Shutdown.h"

#include "core/Logger.h"
#include "core/TelemetryEmitter.h"
#include "workstation/SessionLock.h"

namespace velk {

void RecordCleanShutdown(const QString& configDir) {
    RemoveSessionLock(configDir);
    TelemetryEvent event;
    event.type = "event";
    event.name = "app.shutdown";
    TelemetryEmitter::Instance().Emit(std::move(event));
    TelemetryEmitter::Instance().Flush();
    Logger::Instance().Info("App", "Velk Desktop Workstation exiting cleanly");
    Logger::Instance().Flush();
}

void RecordCancelledSignIn() {
    TelemetryEmitter::Instance().Flush();
    Logger::Instance().Info("App", "Viewer sign-in cancelled");
    Logger::Instance().Flush();
}

}  // namespace velk
