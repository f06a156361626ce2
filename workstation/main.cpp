// VELKWorkstation: start-up, the event loop and shutdown, each step a function of its own.
#include <QApplication>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "app/launch/LaunchRequest.h"
#include "app/signin/LoginDialog.h"
#include "imaging/core/DataStorage.h"
#include "workstation/startup/SessionLock.h"
#include "workstation/startup/ShowMainWindow.h"
#include "workstation/startup/Shutdown.h"
#include "workstation/startup/Startup.h"
#include "workstation/startup/StartupApiClient.h"
#include "workstation/startup/StartupFailure.h"
#include "workstation/startup/StartupSettings.h"
#include "workstation/startup/StartupSignIn.h"
#include "workstation/startup/StartupUpdates.h"
#include "workstation/startup/StartupValues.h"
#include "workstation/startup/TerminationSignals.h"
#include "workstation/window/MainWindow.h"

// Three failures end the run before the event loop, each with its own exit code: a refused API
// address, a cancelled sign-in and a window that could not be built. Otherwise the event loop's
// code is returned.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    velk::ConfigureApplicationIdentity(application);
    velk::ApplyApplicationLook(application);
    const QString configDir = velk::ConfigDirectory();

    velk::InstallCrashReporting(configDir);
    velk::ConfigureLogging(configDir);
    velk::StartTelemetrySession();
    velk::ReportCrashReporting();
    velk::RegisterLaunchLinkProtocol();
    std::optional<velk::LaunchRequest> launch = velk::ParseLaunchRequest(application.arguments());

    velk::ApiClientCreation created =
        velk::CreateApiClient(velk::ChooseApiBaseUrl(launch, velk::ApiBaseUrlFromEnvironment()));
    if (!created.client) {
        velk::ShowInvalidApiEndpoint(created.refusal);
        return velk::startup::kExitInvalidApiBase;
    }
    // From here the client is shared between main, the sign-in dialog and the window.
    std::shared_ptr<velk::VelkApiClient> client = std::move(created.client);

    velk::TerminationSignals termination;
    velk::DropLegacySecretsBeforeSignIn();
    auto signIn = std::make_unique<velk::LoginDialog>(client);
    if (!velk::RunSignIn(*signIn, termination)) {
        velk::RecordCancelledSignIn();
        return velk::startup::kExitSignInCancelled;
    }

    velk::ApplySignedInSettings(client->CurrentUser(), std::chrono::system_clock::now());
    // The lock is created only after sign-in, so a cancelled sign-in returns without having made
    // one.
    velk::SessionLock sessionLock(configDir);
    sessionLock.ReleaseOnQuit(application);

    auto dataStorage = std::make_shared<velk::img::DataStorage>();
    // Declared outside the try block so that the window outlives it. Only exceptions derived from
    // std::exception are caught.
    std::unique_ptr<velk::MainWindow> window;
    try {
        window = std::make_unique<velk::MainWindow>(dataStorage, configDir, client,
                                                    sessionLock.previousSessionCrashed());
    } catch (const std::exception& e) {
        velk::ReportWorkspaceFailure(sessionLock, QString::fromUtf8(e.what()));
        return velk::startup::kExitWorkspaceFailed;
    }
    velk::ShowMainWindow(*window);
    velk::CloseOnTermination(termination, *window);
    velk::StartUpdateService(*window);

    const int exitCode = application.exec();

    // The shutdown is recorded while the window, the data and the client still exist. The window
    // then goes first, because it was given both the storage and the client; the dialog goes
    // before main drops its share of the client. All of this happens while the QApplication, which
    // widgets need, is still alive.
    velk::RecordCleanShutdown(sessionLock);
    window.reset();
    dataStorage.reset();
    signIn.reset();
    client.reset();
    launch.reset();
    return exitCode;
}
