#pragma once

// The world of an end-to-end run: a private Orthanc holding the phantom studies of the demo (a
// CBCT whose volume cache is in the clinician's viewer cache, a CBCT without one, a panoramic
// and a cephalometric radiograph), the cloud gateway in front of it with one clinician and
// its fault switches, a private X server, and the built VELKWorkstation started in a fresh
// home against the gateway. Every process is stopped by its PID when the world goes.

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "XvfbDisplay.h"
#include "harness/ChildProcess.h"
#include "harness/GatewayProcess.h"
#include "harness/OrthancServer.h"
#include "storage/StudyArchiveRequest.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CbctPhantom.h"
#include "tools/phantom/RadiographWriter.h"

namespace velk::test {

class WorkstationWorld {
public:
    static constexpr const char* kEmail = "clinician@clinic-e2e.test";
    static constexpr const char* kPassword = "correct horse battery staple";

    WorkstationWorld();
    ~WorkstationWorld();

    struct Launch {
        std::string apiBaseUrl;    // empty: the gateway
        std::string temporaryDir;  // the workstation's TMPDIR; empty: the test's own
    };
    // Starts VELKWorkstation on the private display.
    void StartWorkstation(const Launch& launch = {});
    // Waits for the workstation to end by itself; its exit code, empty when it still runs.
    std::optional<int> WaitForWorkstationExit(std::chrono::seconds timeout);
    // Sends SIGTERM (a log-off) and waits; the exit code, empty when it did not end in time.
    std::optional<int> StopWorkstation();
    // Ends it with SIGKILL, as a crash or a power cut would, and waits until it is gone.
    void KillWorkstation();

    // The workstation's log file and config folder in the clinician's home.
    std::filesystem::path ConfigDir() const;
    std::filesystem::path LogFile() const { return ConfigDir() / "logs/velk-desktop.log"; }
    std::string LogText() const;
    // What the last started workstation wrote to its standard output and error.
    std::string WorkstationOutput() const;

    // Runs scripts/drive-workstation.sh with these arguments on the display; its exit code.
    int Drive(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

    // Replaces the gateway's fault switches (the format of its "faults" configuration).
    void SetFaults(const nlohmann::json& faults) const;
    // The gateway's request log so far: one JSON line per answered request.
    std::string GatewayRequestLog() const;

    // The CBCT with a volume cache; its patient name holds "Cached".
    const phantom::CbctSpec& Cbct() const { return cbct_; }
    const std::string& CbctStudyUID() const { return cbct_.studyInstanceUID; }
    // The CBCT that only the PACS holds; its patient name holds "Downloaded".
    const phantom::CbctSpec& DownloadCbct() const { return downloadCbct_; }
    // What the archive of the downloaded CBCT holds when complete, and where it lives.
    const StudyArchiveRequest& DownloadArchive() const { return downloadArchive_; }
    std::filesystem::path ArchiveDirectory(const std::string& studyInstanceUID) const;
    std::uint64_t DownloadCbctBytes() const { return downloadCbctBytes_; }
    // The radiographs; their patient names hold "Panoramic" and "Cephalometric".
    const phantom::RadiographSpec& Radiograph(phantom::RadiographKind kind) const;
    const std::filesystem::path& Folder() const { return folder_.path(); }

private:
    TempDir folder_;
    std::filesystem::path home_;
    phantom::CbctSpec cbct_;
    phantom::CbctSpec downloadCbct_;
    StudyArchiveRequest downloadArchive_;
    std::uint64_t downloadCbctBytes_ = 0;
    phantom::RadiographSpec panoramic_;
    phantom::RadiographSpec cephalometric_;
    std::unique_ptr<OrthancServer> orthanc_;
    std::unique_ptr<GatewayProcess> cloud_;
    std::unique_ptr<XvfbDisplay> display_;
    std::unique_ptr<ChildProcess> workstation_;
};

}  // namespace velk::test
