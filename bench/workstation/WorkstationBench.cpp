// Opens a 512 x 512 x 400 phantom CBCT from the volume cache in the real main window, under a
// private Xvfb and signed in to velk-gateway (with its Orthanc, in a private network namespace,
// so it needs root), and measures what the reader feels beside
// VolumeCacheReader::Load of the same cache in the same run: the time to the first painted MPR
// frame, the GUI thread's longest stall during the open, and the open's peak resident memory
// over the idle window.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "FirstMprFrame.h"
#include "GuiStallMeter.h"
#include "XvfbDisplay.h"
#include "harness/GatewayProcess.h"
#include "harness/Loopback.h"
#include "harness/OrthancServer.h"
#include "imaging/core/DataStorage.h"
#include "storage/ReaderOptions.h"
#include "storage/ViewerStorageScope.h"
#include "storage/VolumeCacheReader.h"
#include "testsupport/TempDir.h"
#include "tools/gateway/PasswordHash.h"
#include "tools/phantom/CbctVolumeCache.h"
#include "workstation/MainWindow.h"
#include "workstation/Startup.h"
#include "workstation/StartupApiClient.h"

namespace {

constexpr const char* kEmail = "bench@clinic-bench.test";
constexpr const char* kPassword = "bench password";
constexpr const char* kOrganization = "org-bench";
constexpr const char* kUserId = "user-bench";
constexpr const char* kStudyUID = "2.25.512512400";
constexpr double kMiB = 1024.0 * 1024.0;

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long StatusKib(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Lets the peak resident size (VmHWM) start again from the current size.
void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void WaitMs(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::filesystem::path ExecutableDir() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

// The fastest of three loads after a warm-up, so that both sides read a warm page cache; with
// the workstation's own reader options (a 2 GiB decoded-size limit, digests checked when given).
double ReferenceLoadMs(const std::filesystem::path& studyDir) {
    const velk::VolumeCacheReader reader(
        ExecutableDir() / "resources/contracts/volume-cache-manifest.v1.0.json",
        velk::ReaderOptions{2147483648ull, velk::Sha256Policy::VerifyWhenPresent});
    double best = 1e300;
    for (int run = 0; run < 4; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const velk::CacheLoadResult result = reader.Load(studyDir, kStudyUID);
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        if (result.index() != 0)
            throw std::runtime_error("reference load failed: " +
                                     std::get<velk::LoadError>(result).message);
        if (run > 0) best = std::min(best, ms);
    }
    return best;
}

std::unique_ptr<velk::test::GatewayProcess> StartGateway(const std::filesystem::path& folder,
                                                         const velk::test::OrthancServer& orthanc) {
    // The open from the cache needs the gateway for the session, the study list beside it and
    // the audit events; the studies stay out of Orthanc.
    const nlohmann::json config = {
        {"mode", "cloud"},
        {"orthancUrl", orthanc.BaseUrl()},
        {"organizations",
         {{{"id", kOrganization}, {"name", "Bench Dental"}, {"patientIds", {"PHANTOM-CBCT"}}}}},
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

int Run() {
    // Orthanc listens on every interface: it only runs inside the private network namespace.
    if (const std::string reason = velk::test::PrivateNetworkSkipReason(); !reason.empty()) {
        std::cout << "velk-bench-workstation: skipped: " << reason << "\n";
        return 0;
    }
    velk::test::TempDir dir;
    for (const auto& [name, folder] : {std::pair{"HOME", "home"},
                                       {"XDG_CONFIG_HOME", "config"},
                                       {"XDG_CACHE_HOME", "cache"},
                                       {"XDG_DATA_HOME", "data"}}) {
        std::filesystem::create_directories(dir / folder);
        ::setenv(name, (dir / folder).c_str(), 1);
    }
    velk::test::XvfbDisplay display(dir / "xvfb");
    ::setenv("DISPLAY", display.Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const velk::test::OrthancServer orthanc(dir / "orthanc");
    const auto gateway = StartGateway(dir.path(), orthanc);

    std::cout << "writing the 512 x 512 x 400 phantom volume cache\n" << std::flush;
    velk::phantom::CbctSpec spec;
    spec.dimensions = {512, 512, 400};
    spec.spacing = {0.15, 0.15, 0.15};
    const std::string scope = velk::MakeViewerStorageScope(kOrganization, kUserId).toStdString();
    const std::filesystem::path studyDir =
        dir / "cache/Brelmont/Velk Desktop Workstation" / scope / kStudyUID;
    velk::phantom::WriteCbctVolumeCache(studyDir, spec, kStudyUID);
    const double volumeMib = 512.0 * 512.0 * 400.0 * 2.0 / kMiB;

    int argc = 1;
    char name[] = "velk-bench-workstation";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    velk::ConfigureApplicationIdentity(application);
    velk::ApplyApplicationLook(application);

    const double referenceMs = ReferenceLoadMs(studyDir);

    auto client = velk::CreateApiClient(QString::fromStdString(gateway->BaseUrl())).client;
    const velk::LoginOutcome signedIn = client->Login(kEmail, kPassword);
    if (!signedIn.ok) throw std::runtime_error("sign-in failed: " + signedIn.error.toStdString());
    auto storage = std::make_shared<velk::img::DataStorage>();
    velk::MainWindow window(storage, velk::ConfigDirectory(), client, false);
    window.resize(1440, 900);
    window.show();
    WaitMs(1500);

    const long idleRssKib = StatusKib("VmRSS:");
    ResetPeakRss();
    QElapsedTimer clock;
    FirstMprFrame frame(clock);
    application.installEventFilter(&frame);
    GuiStallMeter stall;
    stall.start();
    clock.start();
    window.openStudy(QStringLiteral("bench-study"), QString::fromLatin1(kStudyUID),
                     QStringLiteral("Bench^Phantom"), QStringLiteral("CBCT"),
                     QStringLiteral("20240105"));
    while (frame.completedAtMs() < 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double firstFrameMs = frame.completedAtMs();
    WaitMs(300);
    stall.stop();
    const long peakRssKib = StatusKib("VmHWM:");
    application.removeEventFilter(&frame);
    if (firstFrameMs < 0) throw std::runtime_error("no MPR frame within 60 s");

    const double peakMib = (peakRssKib - idleRssKib) / 1024.0;
    const double memoryGoal = 1.5 * volumeMib + 96.0;
    std::printf(
        "RESULT workstation_cache_open_first_frame ours=%.1fms reference=%.1fms "
        "ratio=%.3f goal=<=1.25\n",
        firstFrameMs, referenceMs, firstFrameMs / referenceMs);
    std::printf("RESULT workstation_cache_open_gui_stall ours=%.1fms goal=<=50ms\n",
                stall.longestGapMs());
    std::printf("RESULT workstation_cache_open_memory peak_rss_mib=%.1f goal=<=%.1f\n", peakMib,
                memoryGoal);
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        std::cerr << "velk-bench-workstation: " << e.what() << "\n";
        return 1;
    }
}
