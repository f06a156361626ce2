#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>
#include <vector>

#include "ClientWorldTest.h"
#include "core/Logger.h"
#include "storage/StudyArchiveDirectoryName.h"
#include "testsupport/MemoryLogSink.h"
#include "testsupport/TempDir.h"
#include "viewer/study/LoadStudyFromOrthanc.h"

namespace velk::test {

using Progress = std::vector<std::tuple<QString, int, int>>;

inline constexpr const char* kScope = "0123456789abcdef01234567";

// The PACS road's download task against the real gateways and Orthanc, each test with its own
// viewer cache and session folder.
class OrthancRoadWorldTest : public ClientWorldTest {
protected:
    static void SetUpTestSuite() {
        ClientWorldTest::SetUpTestSuite();
        // The logger keeps its sinks: one for every suite of this fixture.
        static const bool added = (Logger::Instance().AddSink(log_), true);
        (void)added;
    }

    void SetUp() override {
        ClientWorldTest::SetUp();
        if (IsSkipped()) return;
        cache_ = {QString::fromStdString(CacheRoot().string()), 7, 10ull << 30};
        log_->lines.clear();
    }

    std::filesystem::path CacheRoot() const { return folder_ / "cache"; }
    std::filesystem::path SessionFolder() const { return folder_ / "session"; }
    static std::filesystem::path StudyDirectory(const std::filesystem::path& root,
                                                const std::string& uid) {
        return root / kScope / StudyArchiveDirectoryName(uid);
    }

    std::shared_ptr<VelkApiClient> Client(const Account& account, const ApiClientConfig& config) {
        auto client = std::make_shared<VelkApiClient>(config);
        EXPECT_TRUE(client->Login(Q(account.email), Q(account.password)).ok);
        return client;
    }
    std::shared_ptr<VelkApiClient> Client() { return Client(World().Radiologist(), Config()); }

    // A client that reads through the Local Node (Automatic: it falls back to the cloud).
    std::shared_ptr<VelkApiClient> NodeClient(StudySourcePreference preference) {
        auto client = Client(World().Admin(), Config());
        client->ListStudies({}, 200);
        client->SetSourcePreference(static_cast<int>(preference), IntegrationWorld::kClinicId);
        return client;
    }

    // Lists the study's series as the window does and loads the first one.
    OrthancImageLoadResult Load(const std::shared_ptr<VelkApiClient>& client,
                                const SeededSeries& study, const std::string& uid,
                                const LoadCancelFlag& cancel = {}) {
        const auto series = client->ListStudySeries(study.studyOrthancId);
        EXPECT_EQ(series.size(), 1u);
        progress_.clear();
        return RunLoadStudyFromOrthanc(client, kScope,
                                       QString::fromStdString(SessionFolder().string()), cache_,
                                       Q(study.studyOrthancId), Q(uid), series.at(0), cancel,
                                       [this](const QString& text, int done, int total) {
                                           progress_.emplace_back(text, done, total);
                                       });
    }
    OrthancImageLoadResult Load(const std::shared_ptr<VelkApiClient>& client) {
        return Load(client, World().StudyA(), World().StudyA().studyInstanceUID);
    }

    bool Reported(const QString& text) const {
        return std::any_of(progress_.begin(), progress_.end(),
                           [&](const auto& p) { return std::get<0>(p) == text; });
    }
    static std::size_t LogLines(const std::string& text) {
        return std::count_if(log_->lines.begin(), log_->lines.end(),
                             [&](const std::string& line) { return line.find(text) != line.npos; });
    }
    // Requests for instance files and streams that `gateway` answered so far.
    static std::pair<std::size_t, std::size_t> Transfers(GatewayProcess& gateway) {
        const std::string log = RequestLog(gateway);
        return {CountOccurrences(log, "/file\""), CountOccurrences(log, "/dicom-web/")};
    }
    // Names in a study directory besides the archive's own lock file, which stays.
    static std::vector<std::string> EntriesBesidesLock(const std::filesystem::path& studyDir) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(studyDir)) {
            const std::string name = entry.path().filename().string();
            if (name != "dicom.lock") names.push_back(name);
        }
        return names;
    }
    // The committed archive and nothing else: no staging or set-aside directory.
    static void ExpectOnlyArchive(const std::filesystem::path& studyDir) {
        EXPECT_EQ(EntriesBesidesLock(studyDir), std::vector<std::string>{"dicom"});
        EXPECT_TRUE(std::filesystem::exists(studyDir / "dicom" / "archive-manifest.json"));
    }
    // Nothing of a failed load is left but the lock file.
    static void ExpectNothingArchived(const std::filesystem::path& studyDir) {
        if (!std::filesystem::exists(studyDir)) return;
        EXPECT_EQ(EntriesBesidesLock(studyDir), std::vector<std::string>{}) << studyDir;
    }
    static void ExpectVolume(const OrthancImageLoadResult& result, const char* dims) {
        EXPECT_EQ(result.status, OrthancLoadStatus::Ok) << result.message;
        ASSERT_TRUE(result.image);
        const auto d = result.image->dims();
        EXPECT_EQ(std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" + std::to_string(d[2]),
                  dims);
        EXPECT_EQ(result.series.orthancId, World().StudyA().seriesOrthancId);
    }

    TempDir folder_;
    ViewerCacheChoice cache_;  // the test's own viewer cache, kept for a week
    Progress progress_;
    inline static std::shared_ptr<MemoryLogSink> log_ = std::make_shared<MemoryLogSink>();
};

}  // namespace velk::test
