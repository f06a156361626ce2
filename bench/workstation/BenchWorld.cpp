/*
 * Builds the surroundings for the workstation benchmarks: private folders, a display, an image
 * server, a gateway in front of it and the QApplication. Construction follows the order of the
 * class members, so the environment is set before the display and the servers start, and the
 * application comes last. Sign-in and the cache path use the same user and organization ids that
 * go into the gateway's configuration.
 */
#include "BenchWorld.h"

#include <cstdlib>
#include <stdexcept>

#include "harness/Loopback.h"
#include "storage/ViewerStorageScope.h"
#include "tools/gateway/PasswordHash.h"
#include "workstation/startup/Startup.h"
#include "workstation/startup/StartupApiClient.h"

namespace velk::bench {

namespace {

constexpr const char* kEmail = "bench@clinic-bench.test";
constexpr const char* kPassword = "bench password";

// Runs before the members that read them: the folders and the display are the process's.
const std::filesystem::path& PrepareEnvironment(const std::filesystem::path& folder) {
    for (const auto& [name, sub] : {std::pair{"HOME", "home"},
                                    {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_DATA_HOME", "data"}}) {
        std::filesystem::create_directories(folder / sub);
        ::setenv(name, (folder / sub).c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Returning the folder lets the call sit inside the initialiser of display_, ahead of the
    // servers.
    return folder;
}

std::unique_ptr<velk::test::GatewayProcess> StartGateway(const std::filesystem::path& folder,
                                                         const velk::test::OrthancServer& orthanc) {
    // The extra brace level makes "organizations" and "users" arrays holding one object each.
    const nlohmann::json config = {
        {"mode", "cloud"},
        {"orthancUrl", orthanc.BaseUrl()},
        {"organizations",
         {{{"id", kOrganization}, {"name", "Bench Dental"}, {"patientIds", {kPatientId}}}}},
        {"users",
         {{{"id", kUserId},
           {"email", kEmail},
           {"name", "Bench Clinician"},
           {"role", "radiologist"},
           {"organizationId", kOrganization},
           {"passwordHash", velk::gateway::HashPassword(kPassword, 2000)}}}},
        {"localNodes", nlohmann::json::array()},
        {"templates", nlohmann::json::array()}};
    return std::make_unique<velk::test::GatewayProcess>(config, velk::test::FreeLoopbackPort(),
                                                        folder / "gateway");
}

std::unique_ptr<QApplication> StartApplication() {
    // QApplication refers to argc and argv for its whole lifetime, so they must outlive this
    // function.
    static int argc = 1;
    static char name[] = "velk-bench-workstation";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    velk::ConfigureApplicationIdentity(*application);
    velk::ApplyApplicationLook(*application);
    return application;
}

}  // namespace

BenchWorld::BenchWorld()
    // Room for the 1600 x 1000 window of the interaction figures.
    : display_(PrepareEnvironment(dir_.path()) / "xvfb", 1920, 1200),
      orthanc_(dir_ / "orthanc"),
      gateway_(StartGateway(dir_.path(), orthanc_)) {
    ::setenv("DISPLAY", display_.Name().c_str(), 1);
    // The xcb platform connects to the display while QApplication is being constructed, so DISPLAY
    // has to be set by now.
    application_ = StartApplication();
}

// Each call creates a client and logs it in; a refused login throws, so no caller receives a
// client that is not signed in.
std::shared_ptr<VelkApiClient> BenchWorld::signIn() const {
    auto client = velk::CreateApiClient(QString::fromStdString(gateway_->BaseUrl())).client;
    const velk::LoginOutcome signedIn = client->Login(kEmail, kPassword);
    if (!signedIn.ok) throw std::runtime_error("sign-in failed: " + signedIn.error.toStdString());
    return client;
}

// "cache" is the folder XDG_CACHE_HOME was pointed at, and the scope separates users and
// organizations beneath it.
std::filesystem::path BenchWorld::volumeCacheDir(const std::string& studyUid) const {
    const std::string scope = velk::MakeViewerStorageScope(kOrganization, kUserId).toStdString();
    return dir_ / "cache/Brelmont/Velk Desktop Workstation" / scope / studyUid;
}

}  // namespace velk::bench
