#include "WorkstationWorld.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "RunCommand.h"
#include "harness/Loopback.h"
#include "storage/ViewerStorageScope.h"
#include "tools/gateway/PasswordHash.h"
#include "tools/phantom/CbctStudyWriter.h"
#include "tools/phantom/CbctVolumeCache.h"

namespace velk::test {

namespace {

constexpr const char* kOrganization = "org-e2e";
constexpr const char* kUserId = "user-e2e";
// Low on purpose: the hashing code path is the same as in production.
constexpr int kTestIterations = 2000;

std::string ReadBinary(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

WorkstationWorld::WorkstationWorld() : home_(folder_ / "home") {
    for (const char* folder : {"config", "cache", "data"})
        std::filesystem::create_directories(home_ / folder);

    cbct_.studyInstanceUID = "2.25." + std::to_string(std::random_device{}());
    cbct_.patientName = "E2e^Cached CBCT";
    cbct_.patientId = "PHANTOM-CBCT";
    const phantom::WrittenStudy study = phantom::WriteCbctStudy(folder_ / "studies", cbct_);
    const std::string scope = MakeViewerStorageScope(kOrganization, kUserId).toStdString();
    phantom::WriteCbctVolumeCache(
        home_ / "cache/Brelmont/Velk Desktop Workstation" / scope / cbct_.studyInstanceUID, cbct_,
        cbct_.studyInstanceUID);

    orthanc_ = std::make_unique<OrthancServer>(folder_ / "orthanc");
    for (const auto& series : study.series)
        for (const auto& file : series.files) orthanc_->Upload(ReadBinary(file));

    const nlohmann::json config = {
        {"mode", "cloud"},
        {"orthancUrl", orthanc_->BaseUrl()},
        {"organizations",
         {{{"id", kOrganization}, {"name", "E2e Dental"}, {"patientIds", {cbct_.patientId}}}}},
        {"users",
         {{{"id", kUserId},
           {"email", kEmail},
           {"name", "E2e Clinician"},
           {"role", "radiologist"},
           {"organizationId", kOrganization},
           {"passwordHash", gateway::HashPassword(kPassword, kTestIterations)}}}},
        {"localNodes", nlohmann::json::array()},
        {"templates", nlohmann::json::array()}};
    cloud_ = std::make_unique<GatewayProcess>(config, FreeLoopbackPort(), folder_ / "cloud");
    display_ = std::make_unique<XvfbDisplay>(folder_ / "xvfb");
}

WorkstationWorld::~WorkstationWorld() {
    workstation_.reset();
    display_.reset();
    cloud_.reset();
    orthanc_.reset();
}

std::filesystem::path WorkstationWorld::ConfigDir() const {
    return home_ / "config/Brelmont/Velk Desktop Workstation";
}

std::string WorkstationWorld::LogText() const {
    return ReadBinary(LogFile());
}

void WorkstationWorld::StartWorkstation(const Launch& launch) {
    // The child takes the test's environment: a fresh user against the gateway, on the display.
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ::setenv("DISPLAY", display_->Name().c_str(), 1);
    ::setenv("VELK_API_BASE_URL",
             (launch.apiBaseUrl.empty() ? cloud_->BaseUrl() : launch.apiBaseUrl).c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    // The temporary folder is the child's alone; the test keeps its own.
    const char* testTemporary = std::getenv("TMPDIR");
    const std::optional<std::string> ownTemporary =
        testTemporary ? std::optional<std::string>(testTemporary) : std::nullopt;
    if (!launch.temporaryDir.empty()) ::setenv("TMPDIR", launch.temporaryDir.c_str(), 1);
    workstation_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELK_WORKSTATION_EXECUTABLE}, folder_ / "workstation.out");
    if (ownTemporary) {
        ::setenv("TMPDIR", ownTemporary->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

std::optional<int> WorkstationWorld::WaitForWorkstationExit(std::chrono::seconds timeout) {
    if (!workstation_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (workstation_->Running()) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return workstation_->ExitCode();
}

std::optional<int> WorkstationWorld::StopWorkstation() {
    if (workstation_ && workstation_->Running()) ::kill(workstation_->Pid(), SIGTERM);
    return WaitForWorkstationExit(std::chrono::seconds(20));
}

int WorkstationWorld::Drive(const std::vector<std::string>& arguments, std::string* output) const {
    std::vector<std::string> argv = {VELK_SOURCE_DIR "/scripts/drive-workstation.sh"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const CommandResult result = RunCommand(argv, {"DISPLAY=" + display_->Name()});
    if (output) *output = result.output;
    return result.exitCode;
}

}  // namespace velk::test
