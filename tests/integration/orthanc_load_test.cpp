/*
 * Loads studies from a running Orthanc through the cloud or Local Node gateway and checks the
 * image, the progress reports, the gateway's transfer counts and what is left on disk. A load
 * reuses a verified archive, streams the series over DICOMweb or fetches instance files in
 * parallel; the tests steer it by the study UID, an existing archive and injected gateway faults.
 * In the pair from Transfers, the first number counts instance files fetched singly, and the
 * second rises when a series is streamed. An archive left by one load serves the next, so a test
 * that wants a fresh transfer after a good load has to delete the cache root or damage the
 * archive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <tuple>

#include "OrthancRoadWorldTest.h"
#include "storage/StudyArchiveRequest.h"
#include "tools/phantom/RadiographWriter.h"
#include "viewer/study/DicomFallbackDisplay.h"
#include "viewer/study/DicomSeriesLoad.h"
#include "viewer/study/IncompleteDicomSeriesError.h"
#include "viewer/study/LoadStudyFromOrthanc.h"

namespace velk::test {
namespace {

using nlohmann::json;
using OrthancLoadTest = OrthancRoadWorldTest;

TEST_F(OrthancLoadTest, CloudStreamArchivesTheSeriesAndASecondOpenReusesIt) {
    auto client = Client();
    // The counts are running totals, so only the difference from a reading taken beforehand says
    // anything about this load.
    const auto before = Transfers(World().Cloud());
    ExpectVolume(Load(client), "64x64x12");
    EXPECT_TRUE(Reported("Receiving CBCT series"));
    EXPECT_TRUE(Reported("Building diagnostic volume"));
    EXPECT_EQ(std::get<0>(progress_.front()), "Downloading DICOM instances");
    EXPECT_EQ(LogLines("Streaming DICOMweb transfer completed"), 1u);
    EXPECT_EQ(LogLines("Study archived for future local reopen"), 1u);
    const auto studyDir = StudyDirectory(CacheRoot(), World().StudyA().studyInstanceUID);
    ExpectOnlyArchive(studyDir);
    const auto streamed = Transfers(World().Cloud());
    EXPECT_EQ(streamed.first, before.first);  // no instance file was fetched one by one

    ExpectVolume(Load(client), "64x64x12");
    // Compares the whole list: the second open makes this single report, so no download step was
    // announced at all.
    EXPECT_EQ(progress_, (Progress{{"Opening cached DICOM series", 12, 12}}));
    EXPECT_EQ(LogLines("Local DICOM archive load completed"), 1u);
    RequestLog(World().Cloud(), "/series/" + World().StudyA().seriesOrthancId);
    // Both numbers must stand still: the reuse neither streamed nor fetched any file.
    EXPECT_EQ(Transfers(World().Cloud()), streamed);
}

// A download killed after its archive took the old one's place leaves the old one beside it;
// the next open reuses the new archive and tidies up, though it begins no transaction.
TEST_F(OrthancLoadTest, AReusingOpenRemovesWhatAKilledCommitLeftBesideTheArchive) {
    auto client = Client();
    ExpectVolume(Load(client), "64x64x12");
    const auto studyDir = StudyDirectory(CacheRoot(), World().StudyA().studyInstanceUID);
    // Stands in the study folder next to "dicom", where an interrupted commit would have left the
    // archive it swapped out.
    const std::filesystem::path swappedOut = studyDir / "dicom.staging-123456789-0";
    std::filesystem::copy(studyDir / "dicom", swappedOut);
    // Makes the leftover differ from the real archive, so that the two are not interchangeable
    // copies.
    WriteFileText(swappedOut / (World().StudyA().instanceIds[0] + ".dcm"), "an older download");

    ExpectVolume(Load(client), "64x64x12");
    EXPECT_EQ(progress_, (Progress{{"Opening cached DICOM series", 12, 12}}));
    ExpectOnlyArchive(studyDir);
}

// The archive read ahead of the series choice stands for the archive's reading only when it
// verified and holds exactly the listed instances; otherwise the load checks and fetches as
// without it.
TEST_F(OrthancLoadTest, AnArchiveReadAheadCountsOnlyWhenItVerifiesAndMatches) {
    auto client = Client();
    const SeededSeries& study = World().StudyA();
    ASSERT_EQ(Load(client).status, OrthancLoadStatus::Ok);
    const auto archive = StudyDirectory(CacheRoot(), study.studyInstanceUID) / "dicom";
    const auto series = client->ListStudySeries(study.studyOrthancId);
    ASSERT_EQ(series.size(), 1u);
    // Reads the archive from disk anew at each call, so each case below starts from its own
    // preload and the last one sees the altered file.
    const auto readAhead = [&] {
        return PreloadStudyArchive(kScope, QString::fromStdString(SessionFolder().string()), cache_,
                                   Q(study.studyOrthancId), Q(study.studyInstanceUID), {});
    };
    const auto loadWith = [&](ArchivedSeriesPreload preload) {
        // The future is already finished when the load receives it, so the outcome does not depend
        // on how fast a read-ahead runs.
        return LoadStudyFromOrthanc(client, kScope,
                                    QString::fromStdString(SessionFolder().string()), cache_,
                                    Q(study.studyOrthancId), Q(study.studyInstanceUID),
                                    series.at(0), {}, {}, QtFuture::makeReadyFuture(preload));
    };

    ArchivedSeriesPreload intact = readAhead();
    ASSERT_TRUE(intact.contents && intact.digestsMatch && intact.image);
    const img::ImagePtr preloaded = intact.image;
    auto before = Transfers(World().Cloud());
    // Compares the image pointers, not the contents: the load must hand on the very volume that
    // was read ahead.
    EXPECT_EQ(loadWith(intact).image, preloaded);
    EXPECT_EQ(Transfers(World().Cloud()), before);

    ArchivedSeriesPreload partial = readAhead();
    // Leaves 11 ids against 12 listed instances while digestsMatch stays true, so the mismatch of
    // the lists alone must rule the preload out.
    partial.contents->instanceIds.pop_back();
    EXPECT_NE(loadWith(partial).image, partial.image);  // the archive itself was read again
    EXPECT_EQ(Transfers(World().Cloud()), before);

    // One file keeps its length but not its bytes: the read-ahead's volume is never shown,
    // and the series comes from the PACS again.
    const auto file = StudyArchiveInstancePath(archive, intact.contents->instanceIds.front());
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // back() on an empty string is undefined, so the test has to stop here if the file could not
    // be read.
    ASSERT_FALSE(bytes.empty());
    // XOR with a mask that is not zero changes the byte whatever it held: 0x00 becomes 0x5a, and
    // 0x5a becomes 0x00.
    bytes.back() = static_cast<char>(bytes.back() ^ 0x5a);
    // The unnamed stream is closed at the end of this statement, so the altered bytes are in the
    // file before readAhead opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    ArchivedSeriesPreload damaged = readAhead();
    EXPECT_FALSE(damaged.digestsMatch);
    const OrthancImageLoadResult fetched = loadWith(damaged);
    ExpectVolume(fetched, "64x64x12");
    EXPECT_NE(fetched.image, damaged.image);
    // The baseline still dates from before the first preload case, which is valid because both
    // earlier cases left the counts unchanged.
    EXPECT_NE(Transfers(World().Cloud()), before);
}

TEST_F(OrthancLoadTest, BlankStudyUidDownloadsInParallelUnderThePacsId) {
    auto client = Client();
    // A UID of spaces counts as blank. The load then skips the stream and names the archive folder
    // after Orthanc's study id.
    ExpectVolume(Load(client, World().StudyA(), "  "), "64x64x12");
    EXPECT_FALSE(Reported("Receiving CBCT series"));
    // Looks for the 12 of 12 report anywhere in the list, since the reports for building the
    // volume come after the download.
    EXPECT_TRUE(std::count(progress_.begin(), progress_.end(),
                           std::make_tuple(QString("Downloading DICOM instances"), 12, 12)));
    ExpectOnlyArchive(StudyDirectory(CacheRoot(), World().StudyA().studyOrthancId));
}

TEST_F(OrthancLoadTest, SessionOnlyRetentionKeepsTheArchiveInTheSessionFolder) {
    // With zero days of retention, the persistent cache root is not even created; the archive goes
    // below the session folder.
    cache_.retentionDays = 0;
    ExpectVolume(Load(Client()), "64x64x12");
    EXPECT_FALSE(std::filesystem::exists(CacheRoot()));
    ExpectOnlyArchive(SessionFolder() /
                      StudyArchiveDirectoryName(World().StudyA().studyInstanceUID));
    EXPECT_EQ(LogLines("Viewer cache quota enforced after study download"), 0u);

    // Retention is still zero here, so a blank session folder leaves the load no place to write,
    // and it must fail with a message of its own.
    const OrthancImageLoadResult noFolder = RunLoadStudyFromOrthanc(
        Client(), kScope, "  ", cache_, Q(World().StudyA().studyOrthancId), {}, {}, {}, {});
    EXPECT_EQ(noFolder.status, OrthancLoadStatus::Failed);
    EXPECT_EQ(noFolder.message, "Cannot create the session-only DICOM workspace.");
}

TEST_F(OrthancLoadTest, LocalNodeServesTheSeriesAndFallsBackToTheCloudWhenDown) {
    {
        auto client = NodeClient(StudySourcePreference::LocalNode);
        const auto cloudBefore = Transfers(World().Cloud());
        const auto nodeBefore = Transfers(World().Node());
        ExpectVolume(Load(client), "64x64x12");
        // Asked after the load, because the client may change its source on the way, as the second
        // half shows.
        EXPECT_EQ(client->SourceLabel(), "Local Node");
        EXPECT_GT(Transfers(World().Node()).second, nodeBefore.second);
        EXPECT_EQ(Transfers(World().Cloud()), cloudBefore);
    }
    {
        // A failing node: the listing moves to the cloud and the series follows it.
        std::filesystem::remove_all(CacheRoot());
        World().SetNodeFaults(R"([{"route":"proxyStudy","status":500}])"_json);
        auto client = NodeClient(StudySourcePreference::Automatic);
        const auto cloudBefore = Transfers(World().Cloud());
        ExpectVolume(Load(client), "64x64x12");
        EXPECT_EQ(client->SourceLabel(), "Velk Cloud");
        // This can rise only because the cache root was deleted above; the archive of the first
        // half would otherwise have served this load without a transfer.
        EXPECT_GT(Transfers(World().Cloud()).second, cloudBefore.second);
    }
}

TEST_F(OrthancLoadTest, ASlowLocalNodeStillDeliversTheSeries) {
    World().SetNodeFaults(R"([{"route":"proxyDicomWeb","delayMs":1500}])"_json);
    auto client = NodeClient(StudySourcePreference::LocalNode);
    const auto start = std::chrono::steady_clock::now();
    ExpectVolume(Load(client), "64x64x12");
    // The lower bound shows that the injected delay really applied, so the check below is about a
    // slow stream and not an ordinary one.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(LogLines("Streaming DICOMweb unavailable"), 0u);
}

TEST_F(OrthancLoadTest, AFailedOrCutStreamFallsBackToParallelDownloads) {
    // The first fault refuses the stream at once, the second breaks it off after 20000 bytes, so
    // the fallback is tried both with nothing received and with a partial series.
    for (const char* faults : {R"([{"route":"proxyDicomWeb","status":502}])",
                               R"([{"route":"proxyDicomWeb","truncateAfterBytes":20000}])"}) {
        SCOPED_TRACE(faults);
        // The first round ends with a good archive. Left in place, it would serve the second
        // round, and no stream would be tried.
        std::filesystem::remove_all(CacheRoot());
        // Emptied so that the count of exactly one below applies to this round alone.
        log_->lines.clear();
        World().SetCloudFaults(json::parse(faults));
        const auto before = Transfers(World().Cloud());
        ExpectVolume(Load(Client()), "64x64x12");
        EXPECT_EQ(LogLines("Streaming DICOMweb unavailable"), 1u);
        // All 12 slices are fetched singly, including any that the broken stream had already
        // delivered: a count of 5 before the load must be 17 after it.
        EXPECT_EQ(Transfers(World().Cloud()).first, before.first + 12);
        ExpectOnlyArchive(StudyDirectory(CacheRoot(), World().StudyA().studyInstanceUID));
    }
}

TEST_F(OrthancLoadTest, AServerErrorFailsTheLoadAndArchivesNothing) {
    World().SetCloudFaults(R"([{"route":"proxyInstanceFile","failNthInstance":3}])"_json);
    // The empty UID forces the parallel download, the one route on which the instance fault takes
    // effect.
    const OrthancImageLoadResult result = Load(Client(), World().StudyA(), "");
    EXPECT_EQ(result.status, OrthancLoadStatus::Failed);
    EXPECT_EQ(result.message, "Injected instance failure");
    EXPECT_FALSE(result.image);
    // A failed result still names the series it was for.
    EXPECT_EQ(result.series.orthancId, World().StudyA().seriesOrthancId);
    ExpectNothingArchived(StudyDirectory(CacheRoot(), World().StudyA().studyOrthancId));
}

TEST_F(OrthancLoadTest, CancelStopsTheTransferWithoutAFallback) {
    // One row for each way of transfer. The uid field is just a marker: "stream" is exchanged for
    // the real study UID below, and blank stays blank.
    struct Case {
        const char* faults;
        const char* uid;  // blank: parallel download
    };
    for (const Case& c :
         {Case{R"([{"route":"proxyDicomWeb","stallAfterBytes":100,"stallMs":8000}])", "stream"},
          Case{R"([{"route":"proxyInstanceFile","stallAfterBytes":100,"stallMs":8000}])", ""}}) {
        SCOPED_TRACE(c.faults);
        World().SetCloudFaults(json::parse(c.faults));
        auto client = Client();
        const auto before = Transfers(World().Cloud());
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        // The lambda holds its own share of the flag. The future from std::async waits for the
        // thread when it is destroyed, so no canceller outlives its round.
        auto canceller = std::async(std::launch::async, [cancel] {
            // 300 ms falls well inside the stall of 8000 ms, so the cancel arrives while the
            // transfer hangs.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel->store(true);
        });
        const std::string uid =
            std::string(c.uid) == "stream" ? World().StudyA().studyInstanceUID : std::string();
        const auto start = std::chrono::steady_clock::now();
        const OrthancImageLoadResult result = Load(client, World().StudyA(), uid, cancel);
        // The limit lies below the 8 second stall: a load that noticed the cancel only once data
        // flowed again would exceed it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(result.status, OrthancLoadStatus::Failed);
        EXPECT_EQ(result.message, "DICOM download cancelled");
        // Checked for the stream only. The parallel download fetches instance files by design, so
        // its count says nothing about a fallback.
        if (!uid.empty()) {
            EXPECT_EQ(LogLines("Streaming DICOMweb unavailable"), 0u);
            EXPECT_EQ(Transfers(World().Cloud()).first, before.first);
        }
        // The archive folder follows the same rule as the load: named by the study UID, or by
        // Orthanc's id when the UID is blank.
        ExpectNothingArchived(
            StudyDirectory(CacheRoot(), uid.empty() ? World().StudyA().studyOrthancId : uid));
        World().SetCloudFaults(json::array());
    }
}

TEST_F(OrthancLoadTest, AnIncompleteSeriesIsRefusedAndNotArchived) {
    const SeededSeries seeded = World().UploadStackWithForeignScout();

    const OrthancImageLoadResult result = Load(Client(), seeded, seeded.studyInstanceUID);
    EXPECT_EQ(result.status, OrthancLoadStatus::Incomplete);
    // 10 and 1 are the slices of the stack and the scout of another size that shares its series.
    EXPECT_EQ(result.message, FormatIncompleteSeriesMessage(10, 1));
    EXPECT_EQ(LogLines("Rejected incomplete DICOM image block"), 1u);
    ExpectNothingArchived(StudyDirectory(CacheRoot(), seeded.studyInstanceUID));
}

TEST_F(OrthancLoadTest, ACacheThatCannotBeTrimmedStillShowsTheStudy) {
    // The archive is committed before the cache is trimmed; a policy the trim refuses must not
    // turn the loaded study into a failure.
    cache_.retentionDays = 400;
    ExpectVolume(Load(Client()), "64x64x12");
    // The refused trim leaves one log line as its trace, while the load itself still succeeds.
    EXPECT_EQ(LogLines("Viewer cache upkeep failed after study load"), 1u);
    ExpectOnlyArchive(StudyDirectory(CacheRoot(), World().StudyA().studyInstanceUID));
}

TEST_F(OrthancLoadTest, RadiographsArriveAsOneSliceImagesForTheReview) {
    for (const auto kind :
         {phantom::RadiographKind::Panoramic, phantom::RadiographKind::Cephalometric}) {
        phantom::RadiographSpec spec;
        spec.kind = kind;
        spec.patientId = "PAT-A1";
        TempDir dir;
        const json stored =
            World().Orthanc().Upload(ReadFileText(phantom::WriteRadiograph(dir.path(), spec)));
        // Only the study id is filled in, which is enough because the load below runs with a blank
        // UID.
        SeededSeries seeded;
        seeded.studyOrthancId = stored.value("ParentStudy", "");
        const OrthancImageLoadResult result = Load(Client(), seeded, "");
        // Must be an ASSERT, since the image is dereferenced right after it.
        ASSERT_EQ(result.status, OrthancLoadStatus::Ok) << result.message;
        // The spec sets no rows or columns here, so the expected size is taken from the resolved
        // spec.
        const phantom::RadiographSpec resolved = phantom::Resolved(spec);
        EXPECT_EQ(result.image->dims(),
                  (img::ImageGeometry::Dims{resolved.columns, resolved.rows, 1}));
        EXPECT_EQ(result.series.modality, kind == phantom::RadiographKind::Panoramic ? "PX" : "DX");
        EXPECT_FALSE(IsVolumetricImage(result.image));
    }
}

// Two cephalometric exposures of one series are no partial stack: the first is shown, from the
// download, again from its archive and from the archive read ahead, and the status line counts
// both.
TEST_F(OrthancLoadTest, TwoRadiographsOfOneSeriesShowTheFirstAndSayThereAreTwo) {
    phantom::RadiographSpec lateral;
    lateral.kind = phantom::RadiographKind::Cephalometric;
    lateral.patientId = "PAT-A1";
    lateral.studyInstanceUID = "1.2.826.0.1.3680043.9.7003.1";
    lateral.seriesInstanceUID = "1.2.826.0.1.3680043.9.7003.2";
    // Copied after both UIDs are set, so the two exposures fall into the same study and series.
    phantom::RadiographSpec frontal = lateral;
    frontal.bitsStored = 16;
    TempDir dir;
    SeededSeries seeded;
    for (const auto& [name, exposure] :
         {std::pair{"lateral", lateral}, std::pair{"frontal", frontal}}) {
        // Each exposure is written to a folder of its own. Both uploads report the same parent
        // study, so overwriting the id is harmless.
        const json stored =
            World().Orthanc().Upload(ReadFileText(phantom::WriteRadiograph(dir / name, exposure)));
        seeded.studyOrthancId = stored.value("ParentStudy", "");
    }
    // The names only label the round. Both make the same call, and the second finds the archive
    // that the first one left.
    for (const char* road : {"downloaded", "archived"}) {
        SCOPED_TRACE(road);
        const OrthancImageLoadResult result = Load(Client(), seeded, "");
        ASSERT_EQ(result.status, OrthancLoadStatus::Ok) << result.message;
        EXPECT_FALSE(IsVolumetricImage(result.image));
        EXPECT_EQ(result.seriesImages, 2u);
        const DicomFallbackDisplay display = PlanDicomFallbackDisplay(
            result.image, result.seriesImages, "DX", Q(lateral.seriesInstanceUID), "");
        EXPECT_EQ(DicomFallbackStatusText(display, "Velk Cloud", "1.9"),
                  "Loaded in 2D mode from Velk Cloud: 1.9 The series holds 2 images; the first "
                  "is shown.");
    }
    // Exactly one archive load over both rounds confirms that the first round downloaded and the
    // second did not.
    EXPECT_EQ(LogLines("Local DICOM archive load completed"), 1u);

    auto client = Client();
    const auto series = client->ListStudySeries(seeded.studyOrthancId);
    ASSERT_EQ(series.size(), 1u);
    const QString session = QString::fromStdString(SessionFolder().string());
    // The UID is blank here as in the loads above, so the same archive folder is found.
    const ArchivedSeriesPreload preload =
        PreloadStudyArchive(kScope, session, cache_, Q(seeded.studyOrthancId), "", {});
    ASSERT_TRUE(preload.digestsMatch && preload.image);
    EXPECT_EQ(preload.seriesImages, 2u);
    const OrthancImageLoadResult readAhead =
        LoadStudyFromOrthanc(client, kScope, session, cache_, Q(seeded.studyOrthancId), "",
                             series.at(0), {}, {}, QtFuture::makeReadyFuture(preload));
    EXPECT_EQ(readAhead.image, preload.image);
    // The count has to travel with the preload, or the status line would not mention the second
    // image.
    EXPECT_EQ(readAhead.seriesImages, 2u);
}

// Uses a world of its own, because the short session lifetime is an option fixed when the world is
// built.
TEST(OrthancLoadExpiryTest, AnExpiredSessionFailsTheLoad) {
    VELK_REQUIRE_PRIVATE_NETWORK();
    WorldOptions options;
    options.sessionLifetimeSeconds = 1;
    IntegrationWorld world(options);
    ApiClientConfig config;
    config.baseUrl = Q(world.CloudUrl());
    auto client = std::make_shared<VelkApiClient>(config);
    ASSERT_TRUE(client->Login(Q(world.Radiologist().email), Q(world.Radiologist().password)).ok);
    // Listed while the session is still valid, so that the expiry meets the load and not the
    // listing.
    const auto series = client->ListStudySeries(world.StudyA().studyOrthancId);
    ASSERT_EQ(series.size(), 1u);
    // 2100 ms is more than twice the session lifetime of one second, which leaves room for
    // rounding to whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    TempDir session;
    const ViewerCacheChoice sessionOnly{{}, 0, 0};
    const OrthancImageLoadResult result = RunLoadStudyFromOrthanc(
        client, kScope, QString::fromStdString(session.path().string()), sessionOnly,
        Q(world.StudyA().studyOrthancId), Q(world.StudyA().studyInstanceUID), series[0], {}, {});
    EXPECT_EQ(result.status, OrthancLoadStatus::Failed);
    // Only the presence of a message is required; its wording is left open.
    EXPECT_FALSE(result.message.empty());
    EXPECT_FALSE(result.image);
}

}  // namespace
}  // namespace velk::test
