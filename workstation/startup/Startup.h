#pragma once

#include <QString>

class QApplication;

// The first start-up steps of the workstation, each its own function, called by main in this
// order. Every one of them keeps going on failure: a workstation without a log or a dump
// folder is still a workstation.
namespace velk {

// Name, version, organization and domain: they settle the settings file and the config folder.
void ConfigureApplicationIdentity(QApplication& application);

// The application style sheet, the window icon from the resources beside the executable and
// the application font.
void ApplyApplicationLook(QApplication& application);

// The per-user application-config folder that the identity settles.
QString ConfigDirectory();

// Crash dumps into the config folder's "crashes", keeping the last three.
void InstallCrashReporting(const QString& configDir);

// The JSON-lines log file at info level, and its first line.
void ConfigureLogging(const QString& configDir);

// A new telemetry session that sends nothing, and its "app.startup" event.
void StartTelemetrySession();

// Logs where crash dumps go, or that a fault would leave none.
void ReportCrashReporting();

// (Re)registers the launch-link scheme for this user; a failure is only logged.
void RegisterLaunchLinkProtocol();

}  // namespace velk
