/*
 * Builds the surroundings of an end-to-end run and then starts, stops and inspects the workstation
 * inside them. The constructor works in order of need: phantom files on disk, Orthanc with those
 * files, the gateway whose configuration takes Orthanc's URL, and last the display.
 * StartWorkstation then depends on the gateway and the display, and the stop and kill methods both
 * end in WaitForWorkstationExit. Whatever the processes write lies under folder_, so the text
 * getters read it again from disk at each call.
 */
#include "WorkstationWorld.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "RunCommand.h"
#include "harness/HttpCalls.h"
#include "harness/Loopback.h"
#include "storage/StudyArchiveDirectoryName.h"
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

// A file that cannot be opened gives an empty string and no error, so a log asked for before its
// process has created it just looks empty.
std::string ReadBinary(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Has to be the folder the workstation derives from XDG_CACHE_HOME, which StartWorkstation sets to
// home_/cache. With another path the prepared volume cache would not be found.
std::filesystem::path CacheRoot(const std::filesystem::path& home) {
    return home / "cache/Brelmont/Velk Desktop Workstation";
}

// Uses the same organization and user ids as the gateway configuration below, so the prepared
// cache falls under the clinician who signs in.
std::string Scope() {
    return MakeViewerStorageScope(kOrganization, kUserId).toStdString();
}

}  // namespace

// home_ is built from folder_, so folder_ must stay declared before it in the class.
WorkstationWorld::WorkstationWorld() : home_(folder_ / "home") {
    for (const char* folder : {"config", "cache", "data"})
        std::filesystem::create_directories(home_ / folder);

    cbct_.studyInstanceUID = "2.25." + std::to_string(std::random_device{}());
    cbct_.patientName = "E2e^Cached CBCT";
    cbct_.patientId = "PHANTOM-CBCT";
    const phantom::WrittenStudy study = phantom::WriteCbctStudy(folder_ / "studies/cached", cbct_);
    // Cache and study come from the same spec, so a picture shown from the cache can be judged
    // against Cbct().
    phantom::WriteCbctVolumeCache(CacheRoot(home_) / Scope() / cbct_.studyInstanceUID, cbct_,
                                  cbct_.studyInstanceUID);
    // Coarser than the cached one over the same extent: a download the kill trials repeat often.
    downloadCbct_.dimensions = {128, 128, 100};
    // 128 x 0.6 gives an extent of 76.8 across and 100 x 0.6 gives 60 along the slices.
    downloadCbct_.spacing = {0.6, 0.6, 0.6};
    downloadCbct_.studyInstanceUID = "2.25." + std::to_string(std::random_device{}());
    downloadCbct_.patientName = "E2e^Downloaded CBCT";
    downloadCbct_.patientId = "PHANTOM-CBCT-2";
    const phantom::WrittenStudy download =
        phantom::WriteCbctStudy(folder_ / "studies/download", downloadCbct_);
    panoramic_.kind = phantom::RadiographKind::Panoramic;
    panoramic_.patientName = "E2e^Panoramic";
    cephalometric_.kind = phantom::RadiographKind::Cephalometric;
    cephalometric_.patientName = "E2e^Cephalometric";

    orthanc_ = std::make_unique<OrthancServer>(folder_ / "orthanc");
    for (const auto& series : study.series)
        for (const auto& file : series.files) orthanc_->Upload(ReadBinary(file));
    // Orthanc's own id of the series, which differs from the DICOM series UID. The files belong to
    // one series, so keeping the id from the last upload is enough.
    std::string downloadSeries;
    for (const auto& file : download.series.at(0).files) {
        const std::string bytes = ReadBinary(file);
        downloadCbctBytes_ += bytes.size();
        downloadSeries = orthanc_->Upload(bytes).value("ParentSeries", "");
    }
    // Study and series are named by their DICOM UIDs, but the instances by Orthanc's ids, which
    // are known only after the upload.
    downloadArchive_.studyInstanceUID = downloadCbct_.studyInstanceUID;
    downloadArchive_.seriesInstanceUID = download.series.at(0).seriesInstanceUID;
    const nlohmann::json listed = HttpGet(orthanc_->BaseUrl(), "/series/" + downloadSeries).Json();
    for (const auto& id : listed.value("Instances", nlohmann::json::array()))
        downloadArchive_.instanceIds.push_back(id.get<std::string>());
    // Without the full list, later checks for a complete archive would compare against too few
    // instances, so construction fails here.
    if (downloadArchive_.instanceIds.size() != download.series.at(0).files.size())
        throw std::runtime_error("Orthanc does not list the downloaded CBCT's instances");
    for (const phantom::RadiographSpec* spec : {&panoramic_, &cephalometric_})
        orthanc_->Upload(ReadBinary(phantom::WriteRadiograph(folder_ / "studies", *spec)));

    const nlohmann::json config = {
        {"mode", "cloud"},
        {"orthancUrl", orthanc_->BaseUrl()},
        {"faultControl", true},
        {"organizations",
         {{{"id", kOrganization},
           {"name", "E2e Dental"},
           {"patientIds", {cbct_.patientId, downloadCbct_.patientId, panoramic_.patientId}}}}},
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

// The clients go before the servers they use. folder_ is the first member and so is destroyed
// last, after the processes that write into it.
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

std::string WorkstationWorld::WorkstationOutput() const {
    return ReadBinary(folder_ / "workstation.out");
}

// The study UID passes through StudyArchiveDirectoryName here, whereas the volume cache folder
// carries the plain UID.
std::filesystem::path WorkstationWorld::ArchiveDirectory(
    const std::string& studyInstanceUID) const {
    return CacheRoot(home_) / Scope() / StudyArchiveDirectoryName(studyInstanceUID) / "dicom";
}

const phantom::RadiographSpec& WorkstationWorld::Radiograph(phantom::RadiographKind kind) const {
    return kind == phantom::RadiographKind::Panoramic ? panoramic_ : cephalometric_;
}

// Throws on any status but 200, so a test cannot go on under faults it did not set.
void WorkstationWorld::SetFaults(const nlohmann::json& faults) const {
    const HttpReply reply =
        HttpSend("POST", cloud_->BaseUrl(), "/_control/faults", faults.dump(), "application/json");
    if (reply.status != 200) throw std::runtime_error("the gateway refused faults: " + reply.body);
}

std::string WorkstationWorld::GatewayRequestLog() const {
    return ReadBinary(cloud_->DataDir() / "requests.jsonl");
}

// The variables are set in the test process itself and, except for TMPDIR, stay set after the
// call. A set QT_QPA_PLATFORM could keep the windows off the X display, so it is removed. The new
// child is constructed before the assignment drops the old one, so an earlier run must have ended
// first, or both would share the home for a moment.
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
    // Copied before the next setenv, which may invalidate the pointer that getenv returned.
    const std::optional<std::string> ownTemporary =
        testTemporary ? std::optional<std::string>(testTemporary) : std::nullopt;
    if (!launch.temporaryDir.empty()) ::setenv("TMPDIR", launch.temporaryDir.c_str(), 1);
    workstation_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELK_WORKSTATION_EXECUTABLE}, folder_ / "workstation.out");
    // A variable that was not set is removed again, since an empty TMPDIR is not the same as none.
    if (ownTemporary) {
        ::setenv("TMPDIR", ownTemporary->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// Empty also when no workstation was ever started. The deadline is looked at only while the
// process runs, so one that has already ended gives its code even with a timeout of zero.
std::optional<int> WorkstationWorld::WaitForWorkstationExit(std::chrono::seconds timeout) {
    if (!workstation_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (workstation_->Running()) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return workstation_->ExitCode();
}

// No signal goes to a process that has already ended; its exit code is returned at once.
std::optional<int> WorkstationWorld::StopWorkstation() {
    if (workstation_ && workstation_->Running()) ::kill(workstation_->Pid(), SIGTERM);
    return WaitForWorkstationExit(std::chrono::seconds(20));
}

// SIGKILL cannot be caught, so the workstation gets no chance to clean up. The wait keeps the
// dying process from overlapping with the next start in the same home.
void WorkstationWorld::KillWorkstation() {
    if (workstation_ && workstation_->Running()) ::kill(workstation_->Pid(), SIGKILL);
    WaitForWorkstationExit(std::chrono::seconds(20));
}

int WorkstationWorld::Drive(const std::vector<std::string>& arguments, std::string* output) const {
    std::vector<std::string> argv = {VELK_SOURCE_DIR "/scripts/drive-workstation.sh"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const CommandResult result = RunCommand(argv, {"DISPLAY=" + display_->Name()});
    // Replaces the caller's text, also when the script fails, so a test can print why.
    if (output) *output = result.output;
    return result.exitCode;
}

}  // namespace velk::test
