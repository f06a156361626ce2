#pragma once

// The integration harness: one private Orthanc (with DICOMweb), one cloud gateway and one Local
// Node gateway in front of it, all on free loopback ports, with two organizations, their users
// and uploaded CT series. Everything lives in a temporary folder and every process is stopped by
// its PID when the world is destroyed.
//
//   VELK_REQUIRE_PRIVATE_NETWORK();            // first line of each test (skips outside netns)
//   velk::test::IntegrationWorld world;        // or IntegrationWorld(WorldOptions{...})
//   std::string token = world.SignIn(world.Radiologist());
//   world.CloudUrl();  world.NodeUrl();        // "http://127.0.0.1:<port>"
//   world.StudyA().studyOrthancId / .seriesOrthancId / .instanceIds / .studyInstanceUID ...
//   world.SetCloudFaults(R"([{"route":"proxyInstanceFile","failNthInstance":3}])"_json);
//
// Organization "org-a" owns StudyA (12 slices) and the pydicom CT; "org-b" owns StudyB. The
// cloud knows Local Node "clinic-a" (org-a, the node gateway, reachable) and "clinic-b" (org-b,
// not running). Link the test with velk_integration_harness: the executable then moves itself
// into a private network namespace (loopback only) before main; without root the tests skip.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "harness/GatewayProcess.h"
#include "harness/Loopback.h"
#include "harness/OrthancServer.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CtSeries.h"

namespace velk::test {

struct WorldOptions {
    int sessionLifetimeSeconds = 3600;
    int nodeSessionLifetimeSeconds = 600;
    int studyASlices = 12;
    int studyARows = 64;
    int studyAColumns = 64;
    nlohmann::json cloudFaults = nlohmann::json::array();
    nlohmann::json nodeFaults = nlohmann::json::array();
};

struct Account {
    std::string email;
    std::string password;
    std::string userId;
    std::string organizationId;
    std::string role;
};

struct SeededSeries {
    std::string studyInstanceUID;
    std::string seriesInstanceUID;
    std::string studyOrthancId;
    std::string seriesOrthancId;
    std::vector<std::string> instanceIds;  // in the order of Orthanc's /series/{id} "Instances"
    std::vector<std::string> files;        // the uploaded bytes, in slice order
};

class IntegrationWorld {
public:
    static constexpr const char* kPassword = "correct horse battery staple";
    static constexpr const char* kClinicId = "clinic-a";
    static constexpr const char* kOtherClinicId = "clinic-b";

    explicit IntegrationWorld(WorldOptions options = {});
    ~IntegrationWorld();

    std::string CloudUrl() const { return cloud_->BaseUrl(); }
    std::string NodeUrl() const { return node_->BaseUrl(); }
    std::string OrthancUrl() const { return orthanc_->BaseUrl(); }
    int CloudPort() const { return cloud_->Port(); }
    int NodePort() const { return node_->Port(); }

    const Account& Radiologist() const { return accounts_[0]; }  // org-a, role radiologist
    const Account& Admin() const { return accounts_[1]; }        // org-a, role admin
    const Account& OtherOrganizationUser() const { return accounts_[2]; }  // org-b
    const Account& UserWithoutOrganization() const { return accounts_[3]; }

    const SeededSeries& StudyA() const { return studyA_; }
    const SeededSeries& StudyB() const { return studyB_; }
    const std::string& CorpusCtStudyOrthancId() const { return corpusCtStudy_; }

    // POST /api/auth/login on the cloud; the session token, or throws.
    std::string SignIn(const Account& account) const;
    // A node token for clinic-a, through the cloud's node-session route.
    std::string NodeToken(const std::string& sessionToken) const;

    // Replaces the gateway's fault set through its loopback control route.
    void SetCloudFaults(const nlohmann::json& faults) const;
    void SetNodeFaults(const nlohmann::json& faults) const;

    // Uploads a generated series into Orthanc and reports its ids.
    SeededSeries UploadSeries(phantom::CtSeriesSpec spec) const;
    // A ten-slice stack of clinic-a with a scout of another size in the same series, so that
    // the PACS holds more files than the stack: a series the viewer must refuse as incomplete.
    SeededSeries UploadStackWithForeignScout() const;

    OrthancServer& Orthanc() { return *orthanc_; }
    GatewayProcess& Cloud() { return *cloud_; }
    GatewayProcess& Node() { return *node_; }
    const std::filesystem::path& Folder() const { return folder_.path(); }

private:
    nlohmann::json CommonConfig(const WorldOptions& options) const;

    TempDir folder_;
    std::vector<Account> accounts_;
    std::unique_ptr<OrthancServer> orthanc_;
    std::unique_ptr<GatewayProcess> node_;
    std::unique_ptr<GatewayProcess> cloud_;
    SeededSeries studyA_;
    SeededSeries studyB_;
    std::string corpusCtStudy_;
};

}  // namespace velk::test
