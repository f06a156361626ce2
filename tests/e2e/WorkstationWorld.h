#pragma once

// The world of an end-to-end run: a private Orthanc holding one phantom CBCT study, the cloud
// gateway in front of it with one clinician, that study's volume cache in the clinician's
// viewer cache, a private X server, and the built VELKWorkstation started in a fresh home
// against the gateway. Every process is stopped by its PID when the world goes.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "XvfbDisplay.h"
#include "harness/ChildProcess.h"
#include "harness/GatewayProcess.h"
#include "harness/OrthancServer.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CbctPhantom.h"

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

    // The workstation's log file and config folder in the clinician's home.
    std::filesystem::path ConfigDir() const;
    std::filesystem::path LogFile() const { return ConfigDir() / "logs/velk-desktop.log"; }
    std::string LogText() const;

    // Runs scripts/drive-workstation.sh with these arguments on the display; its exit code.
    int Drive(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

    const phantom::CbctSpec& Cbct() const { return cbct_; }
    const std::string& CbctStudyUID() const { return cbct_.studyInstanceUID; }
    const std::filesystem::path& Folder() const { return folder_.path(); }

private:
    TempDir folder_;
    std::filesystem::path home_;
    phantom::CbctSpec cbct_;
    std::unique_ptr<OrthancServer> orthanc_;
    std::unique_ptr<GatewayProcess> cloud_;
    std::unique_ptr<XvfbDisplay> display_;
    std::unique_ptr<ChildProcess> workstation_;
};

}  // namespace velk::test
