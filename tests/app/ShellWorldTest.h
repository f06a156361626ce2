/*
 * Gives widget tests a signed-in API client and two uploaded radiograph studies on top of the
 * shared world. The suite set-up uploads the studies once and keeps their ids in static members;
 * each test then gets its own settings folder, and its cloud faults are cleared when it ends.
 * Tests reach the server's side through the request log and audit events in the cloud's data
 * directory.
 */
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "api/VelkApiClient.h"
#include "harness/LogFiles.h"
#include "harness/SharedWorldTest.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/RadiographWriter.h"

namespace velk::test {

// The shell's widgets against the real gateway and Orthanc of a shared world, to which org-a's
// patient gets a panoramic and a cephalometric radiograph. Each test has settings of its own
// and a clean fault set afterwards.
class ShellWorldTest : public SharedWorldTest {
protected:
    struct SeededStudy {
        std::string orthancId;
        std::string studyInstanceUID;
    };

    // The base set-up comes first because the uploads go through `World()`. With a skip reason
    // nothing is uploaded, and both studies keep empty ids.
    static void SetUpTestSuite() {
        SharedWorldTest::SetUpTestSuite();
        UseStartupIdentity();
        if (!PrivateNetworkSkipReason().empty()) return;
        panoramic_ = UploadRadiograph(phantom::RadiographKind::Panoramic, "20240305");
        cephalometric_ = UploadRadiograph(phantom::RadiographKind::Cephalometric, "");
    }

    void SetUp() override {
        SharedWorldTest::SetUp();
        UseSettingsFolder(settingsDir_);
    }

    void TearDown() override {
        if (!IsSkipped()) World().SetCloudFaults(nlohmann::json::array());
    }

    ApiClientConfig Config() const {
        ApiClientConfig config;
        config.baseUrl = Q(World().CloudUrl());
        config.requestTimeoutMs = 10000;
        config.downloadTimeoutMs = 10000;
        return config;
    }

    // A client signed in as org-a's radiologist.
    std::shared_ptr<VelkApiClient> SignedInClient() const {
        // A failed login is recorded with `EXPECT_TRUE`, since the fatal asserts need a void
        // function; the client is returned even then.
        auto client = std::make_shared<VelkApiClient>(Config());
        const LoginOutcome outcome =
            client->Login(Q(World().Radiologist().email), Q(World().Radiologist().password));
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        return client;
    }

    static const SeededStudy& Panoramic() { return panoramic_; }
    static const SeededStudy& Cephalometric() { return cephalometric_; }

    static std::string RequestLog() {
        return ReadFileText(World().Cloud().DataDir() / "requests.jsonl");
    }
    // The `test::` is needed because this member hides the free function of the same name.
    static std::vector<nlohmann::json> AuditEvents(const std::string& event) {
        return test::AuditEvents(World().Cloud().DataDir() / "audit.jsonl", event);
    }

private:
    static SeededStudy UploadRadiograph(phantom::RadiographKind kind, const std::string& date) {
        TempDir dir;
        phantom::RadiographSpec spec;
        spec.kind = kind;
        spec.patientId = "PAT-A1";  // org-a's patient, so its radiologist may read them
        spec.patientName = "Alpha^Anna";
        spec.studyDate = date;
        spec.rows = 64;
        spec.columns = 96;
        // The file is read into memory, so the upload does not need the temporary folder.
        const std::string file = ReadFileText(phantom::WriteRadiograph(dir.path(), spec));
        // The upload reply names the study by Orthanc's own id; a second request fetches its DICOM
        // UID.
        const std::string studyId = World().Orthanc().Upload(file).value("ParentStudy", "");
        const nlohmann::json study = HttpGet(World().OrthancUrl(), "/studies/" + studyId).Json();
        return {studyId, study["MainDicomTags"].value("StudyInstanceUID", "")};
    }

    // GoogleTest builds a new fixture object for each test, hence a new folder.
    TempDir settingsDir_;
    inline static SeededStudy panoramic_;
    inline static SeededStudy cephalometric_;
};

}  // namespace velk::test
