#pragma once

// What every workstation figure runs in: a private Xvfb, a real Orthanc behind velk-gateway
// (in the private network namespace), fresh HOME and XDG folders, the application with the
// workstation's look and a client signed in as the bench user.
#include <QApplication>

#include <filesystem>
#include <memory>

#include "XvfbDisplay.h"
#include "api/VelkApiClient.h"
#include "harness/GatewayProcess.h"
#include "harness/OrthancServer.h"
#include "testsupport/TempDir.h"

namespace velk::bench {

inline constexpr const char* kOrganization = "org-bench";
inline constexpr const char* kUserId = "user-bench";
inline constexpr const char* kPatientId = "PHANTOM-CBCT";
inline constexpr double kMiB = 1024.0 * 1024.0;

class BenchWorld {
public:
    BenchWorld();

    const std::filesystem::path& folder() const { return dir_.path(); }
    const velk::test::OrthancServer& orthanc() const { return orthanc_; }
    const velk::test::GatewayProcess& gateway() const { return *gateway_; }
    QApplication& application() { return *application_; }
    // A client of the gateway, signed in as the bench user.
    std::shared_ptr<VelkApiClient> signIn() const;
    // The volume-cache folder of a study for the bench user, where the window looks for it.
    std::filesystem::path volumeCacheDir(const std::string& studyUid) const;

private:
    velk::test::TempDir dir_;
    velk::test::XvfbDisplay display_;
    velk::test::OrthancServer orthanc_;
    std::unique_ptr<velk::test::GatewayProcess> gateway_;
    std::unique_ptr<QApplication> application_;
};

}  // namespace velk::bench
