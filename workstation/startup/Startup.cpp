/*
 * Sets up the application's identity, look, crash dumps, log, telemetry and launch-link
 * registration, one function for each step. The results live in Qt's application object and in the
 * process-wide Logger, CrashHandler and TelemetryEmitter; only the config folder path is handed in
 * as a value. The identity has to be set before ConfigDirectory is asked, because Qt builds that
 * path from it. Crash dumps are set up without the log, so their state is read back and logged by
 * a separate step.
 */
#include "workstation/startup/Startup.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QStandardPaths>
#include <QUuid>

#include <system_error>

#include "app/ApplicationStyleSheet.h"
#include "app/BuildValues.h"
#include "app/launch/UrlProtocolHandler.h"
#include "core/CrashHandler.h"
#include "core/LogFields.h"
#include "core/Logger.h"
#include "core/PrivateFiles.h"
#include "core/TelemetryEmitter.h"
#include "workstation/startup/StartupPaths.h"
#include "workstation/startup/StartupValues.h"

namespace velk {

namespace {

constexpr char kComponent[] = "App";

}  // namespace

void ConfigureApplicationIdentity(QApplication& application) {
    application.setApplicationName(QString::fromLatin1(startup::kApplicationName));
    application.setApplicationVersion(QString::fromLatin1(startup::kApplicationVersion));
    application.setOrganizationName(QString::fromLatin1(startup::kOrganizationName));
    application.setOrganizationDomain(VendorServiceDomain());
}

void ApplyApplicationLook(QApplication& application) {
    application.setStyleSheet(ApplicationStyleSheet());
    // Resolved against the executable's folder and not the working directory: a program in
    // /opt/viewer looks for /opt/viewer/resources/velk-icon.svg wherever it was started from.
    application.setWindowIcon(
        QIcon(QApplication::applicationDirPath() + QString::fromLatin1(startup::kWindowIconPath)));
    application.setFont(QFont(QString::fromLatin1(startup::kApplicationFont)));
}

// Qt appends the organization name and then the application name to the user's config location, so
// a call made before ConfigureApplicationIdentity would name a different folder.
QString ConfigDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

void InstallCrashReporting(const QString& configDir) {
    CrashHandlerConfig config;
    config.dumpDirectory =
        ToFileSystemPath(configDir + '/' + QString::fromLatin1(startup::kCrashDumpFolder));
    config.appName = startup::kCrashReportingName;
    config.appVersion = startup::kApplicationVersion;
    config.dumpKind = CrashDumpKind::Standard;
    config.keepCount = startup::kCrashDumpsKept;
    // The outcome shows in the log once the log exists (ReportCrashReporting).
    CrashHandler::Install(config);
}

void ConfigureLogging(const QString& configDir) {
    // The config folder also holds the settings, profiles and dumps: private, as a profile is.
    std::error_code ec;
    // The folder is made before the sink that names a file in it; ec is not read, so a failure
    // here does not stop the start.
    CreatePrivateDirectories(
        ToFileSystemPath(configDir + '/' + QString::fromLatin1(startup::kLogFolder)), ec);
    Logger& logger = Logger::Instance();
    logger.AddFileSink(
        ToFileSystemPath(configDir + '/' + QString::fromLatin1(startup::kLogFile)).string());
    logger.SetMinLevel(LogLevel::Info);
    LogFields fields;
    AddLogField(fields, "version", startup::kApplicationVersion);
    AddLogField(fields, "platform", startup::kPlatformName);
    logger.Info(kComponent, "Velk Desktop Workstation starting", std::move(fields));
}

void StartTelemetrySession() {
    TelemetryConfig config;
    // A new random UUID on each call, 36 characters without the braces: hex groups of 8, 4, 4, 4
    // and 12 with hyphens between.
    config.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    config.platform = startup::kPlatformName;
    TelemetryEmitter& telemetry = TelemetryEmitter::Instance();
    // Configure comes before Emit, so that the start event already falls under this session's id
    // and platform.
    telemetry.Configure(std::move(config));
    TelemetryEvent event;
    event.type = "event";
    event.name = "app.startup";
    event.meta["version"] = startup::kApplicationVersion;
    telemetry.Emit(std::move(event));
}

void ReportCrashReporting() {
    // An empty path is taken to mean that no dump will be written.
    const std::filesystem::path dumps = CrashHandler::DumpDirectory();
    if (dumps.empty()) {
        Logger::Instance().Warn(kComponent,
                                "Crash reporting is unavailable; a fault will leave no dump");
        return;
    }
    Logger::Instance().Info(kComponent, "Crash dumps are written to " + dumps.string());
}

void RegisterLaunchLinkProtocol() {
    if (!RegisterUrlProtocolHandler()) {
        Logger::Instance().Warn(kComponent,
                                "Unable to register the per-user velk-viewer link protocol");
    }
}

}  // namespace velk
