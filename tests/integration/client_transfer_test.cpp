/*
 * Checks how the client fetches a series in two ways: as separate instance files over parallel
 * requests, and as one DICOMweb multipart stream. Helpers run either kind of transfer on StudyA,
 * collect the delivered bytes and compare them with Orthanc's own files. The same failure and
 * cancel checks serve both kinds by taking the transfer as a function. Clients sign in before
 * faults are set, since the faults are meant to meet the transfer and not the sign-in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "ClientWorldTest.h"

namespace velk::test {
namespace {

using nlohmann::json;

class ClientTransferTest : public ClientWorldTest {
protected:
    // One transfer of StudyA (download or stream) under a cancel flag.
    using Transfer = std::function<void(VelkApiClient&, const VelkApiClient::CancelFlag&)>;

    // maxDicomBytes becomes the client's size cap for that case. The status in error is 0 when the
    // client itself or the network ends the transfer, and the HTTP status otherwise.
    struct FailureCase {
        const char* faults;
        std::uint64_t maxDicomBytes;
        std::pair<int, std::string> error;  // text empty: any network error text
    };

    // A cancel from another thread ends a transfer that the gateway has stalled.
    void ExpectCancelDuringStall(VelkApiClient& client, const char* faults,
                                 const Transfer& transfer) {
        // The faults are still set on return, so the tests call this as their last step.
        World().SetCloudFaults(json::parse(faults));
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        // The future has to be kept in a variable. A discarded std::async future blocks until its
        // task ends, so the flag would already be set before the transfer starts. The flag is
        // shared, so it outlives whichever side finishes first.
        auto canceller = std::async(std::launch::async, [cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel->store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ApiFailure([&] { transfer(client, cancel); }),
                  (std::pair<int, std::string>{0, "DICOM download cancelled"}));
        // The callers stall the gateway for 8 s and the flag is set after 0.3 s. Ending within 5 s
        // therefore shows that the cancel is noticed during the stall and not when data flows
        // again.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }

    // Each case's faults make the transfer fail with its status and text, within a 1 s time-out.
    void ExpectFailures(const std::vector<FailureCase>& cases, const Transfer& transfer) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(c.faults);
            // The cap and the time-out are part of the client's configuration, so every case needs
            // a client of its own.
            ApiClientConfig config = Config();
            config.maxDicomBytes = c.maxDicomBytes;
            config.downloadTimeoutMs = 1000;
            VelkApiClient& client = SignedIn(World().Radiologist(), config);
            // Set after the sign-in and cleared at the end of the loop, so that the next case
            // signs in on a healthy gateway.
            World().SetCloudFaults(json::parse(c.faults));
            const auto [status, text] = ApiFailure([&] { transfer(client, {}); });
            EXPECT_EQ(status, c.error.first) << text;
            // Network error texts vary, so an empty expected text leaves the wording open. The two
            // checks that follow still demand some text, and not the "no exception" of a transfer
            // that went through.
            if (!c.error.second.empty()) {
                EXPECT_EQ(text, c.error.second);
            }
            EXPECT_FALSE(text.empty());
            EXPECT_NE(text, "no exception");
            World().SetCloudFaults(json::array());
        }
    }

    static std::vector<std::string> Sorted(std::vector<std::string> items) {
        std::sort(items.begin(), items.end());
        return items;
    }
    static std::vector<std::string> OrthancFiles() {
        std::vector<std::string> files;
        for (const auto& id : World().StudyA().instanceIds) files.push_back(OrthancFile(id));
        return files;
    }

    // Every instance of StudyA through DownloadInstances, by id, into `files`.
    static void Download(VelkApiClient& client, std::map<std::string, std::string>& files,
                         const VelkApiClient::CancelFlag& cancel = {}, int cancelAfter = 0,
                         std::uint64_t concurrency = 4) {
        // The results go into the caller's map and are not returned, so whatever arrived before an
        // exception can still be inspected.
        client.DownloadInstances(
            World().StudyA().instanceIds,
            [&](const std::string& id, const std::vector<std::uint8_t>& bytes, std::uint64_t done,
                std::uint64_t total) {
                // done counts from 1 and must be one more than the files stored so far. The map
                // has no lock, so this callback relies on being run one call at a time even when
                // the downloads are parallel.
                EXPECT_EQ(done, files.size() + 1);
                EXPECT_EQ(total, World().StudyA().instanceIds.size());
                files[id].assign(bytes.begin(), bytes.end());
                // Since done starts at 1, a cancelAfter of 0 never matches. A flag passed with 0
                // is left for someone else to set, as in the stall check.
                if (cancel && static_cast<int>(done) == cancelAfter) cancel->store(true);
            },
            cancel, concurrency);
    }
    // For callers that need only the complete set. If the download throws, the partial map is lost
    // with it.
    static std::map<std::string, std::string> Download(VelkApiClient& client,
                                                       const VelkApiClient::CancelFlag& cancel = {},
                                                       int cancelAfter = 0) {
        std::map<std::string, std::string> files;
        Download(client, files, cancel, cancelAfter);
        return files;
    }

    // Every part of StudyA's DICOMweb stream, in arrival order.
    std::vector<std::string> Stream(VelkApiClient& client,
                                    const VelkApiClient::CancelFlag& cancel = {},
                                    std::uint64_t cancelAfter = 0,
                                    std::int64_t* lastReceived = nullptr) {
        std::vector<std::string> parts;
        const auto& s = World().StudyA();
        client.RetrieveSeriesDicomWeb(
            s.studyInstanceUID, s.seriesInstanceUID, s.instanceIds,
            [&](const std::string& id, const std::uint8_t* data, std::uint64_t size,
                std::uint64_t ordinal, std::uint64_t total) {
                // ordinal is 1-based, so part 1 must carry the first listed id. This ties each
                // part to its place in the requested list.
                EXPECT_EQ(id, s.instanceIds[ordinal - 1]);
                EXPECT_EQ(total, s.instanceIds.size());
                parts.emplace_back(reinterpret_cast<const char*>(data), size);
                // As with the downloads, a cancelAfter of 0 never fires.
                if (cancel && ordinal == cancelAfter) cancel->store(true);
            },
            [&](std::int64_t received, std::int64_t) {
                // Overwritten on each progress call, so the caller ends up with the last reported
                // byte count.
                if (lastReceived) *lastReceived = received;
            },
            cancel);
        return parts;
    }
};

TEST_F(ClientTransferTest, SeriesAndInstanceMetadataComeFromOrthanc) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    const auto series = client.ListStudySeries(World().StudyA().studyOrthancId);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].orthancId, World().StudyA().seriesOrthancId);
    EXPECT_EQ(series[0].seriesInstanceUID, World().StudyA().seriesInstanceUID);
    EXPECT_EQ(series[0].instanceCount, 12);
    // Compares the lists in order, which matters because the stream helper matches parts to ids by
    // position.
    EXPECT_EQ(client.ListSeriesInstances(World().StudyA().seriesOrthancId),
              World().StudyA().instanceIds);

    // Another organization's series is refused by the proxy.
    EXPECT_EQ(ApiFailure([&] { client.ListSeriesInstances(World().StudyB().seriesOrthancId); }),
              (std::pair<int, std::string>{403, "Access to this resource is not allowed"}));
    // Without a session the request still goes out, and the gateway's 401 comes back.
    client.ClearSession();
    EXPECT_EQ(
        ApiFailure([&] { client.ListSeriesInstances(World().StudyA().seriesOrthancId); }).first,
        401);
}

TEST_F(ClientTransferTest, ParallelDownloadsDeliverOrthancsBytes) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    const auto files = Download(client);
    // Equal sizes rule out extra ids, and at() throws on a missing one, so together they prove an
    // exact match whatever the order of arrival.
    ASSERT_EQ(files.size(), World().StudyA().instanceIds.size());
    for (const auto& id : World().StudyA().instanceIds) EXPECT_EQ(files.at(id), OrthancFile(id));
}

TEST_F(ClientTransferTest, ParallelDownloadsStopAtTheFirstError) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    // One at a time first: an aborted parallel round can still reach the gateway later and
    // advance its instance count.
    for (const std::uint64_t concurrency : {1u, 4u}) {
        SCOPED_TRACE(concurrency);
        World().SetCloudFaults(R"([{"route":"proxyInstanceFile","failNthInstance":6}])"_json);
        std::map<std::string, std::string> delivered;
        const auto failure = ApiFailure([&] { Download(client, delivered, {}, 0, concurrency); });
        EXPECT_EQ(failure, (std::pair<int, std::string>{500, "Injected instance failure"}));
        EXPECT_LT(delivered.size(), World().StudyA().instanceIds.size());
        if (concurrency == 1) {
            // One at a time the order is fixed: five delivered, the sixth failed, nothing after.
            // In parallel, transfers finishing while the failure is on its way may start others,
            // and the gateway logs a request only after replying, so neither count is certain.
            EXPECT_EQ(delivered.size(), 5u);
        }
    }
}

TEST_F(ClientTransferTest, ParallelDownloadsCanBeCancelled) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The flag is set from inside the callback for the third of twelve instances, so the cancel
    // comes while work is still left.
    EXPECT_EQ(ApiFailure([&] { Download(client, cancel, 3); }),
              (std::pair<int, std::string>{0, "DICOM download cancelled"}));

    // The helper makes its own flag, because the one above is already true and would cancel at
    // once.
    ExpectCancelDuringStall(
        client, R"([{"route":"proxyInstanceFile","stallAfterBytes":100,"stallMs":8000}])",
        [](VelkApiClient& c, const VelkApiClient::CancelFlag& flag) { Download(c, flag); });
}

TEST_F(ClientTransferTest, DownloadCapsAndTimeOutsHold) {
    const std::size_t size = OrthancFile(World().StudyA().instanceIds[0]).size();
    const std::vector<FailureCase> cases = {
        {R"([{"route":"proxyInstanceFile","oversizeBytes":64}])",
         size + 63,
         {0, "A DICOM instance exceeded the workstation safety limit"}},
        {R"([{"route":"proxyInstanceFile","stallAfterBytes":100,"stallMs":3000}])",
         536870912,
         {0, ""}},
        {R"([{"route":"proxyInstanceFile","truncateAfterBytes":100}])", 536870912, {0, ""}},
        {R"([{"route":"proxyInstanceFile","status":404}])", 536870912, {404, "Injected fault"}},
    };
    ExpectFailures(cases,
                   [](VelkApiClient& c, const VelkApiClient::CancelFlag&) { Download(c, {}, 0); });
}

TEST_F(ClientTransferTest, StreamDeliversEveryInstanceAsStored) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    std::int64_t received = 0;
    // The default empty flag and 0 mean that nothing cancels this stream.
    const auto parts = Stream(client, {}, 0, &received);
    ASSERT_EQ(parts.size(), World().StudyA().instanceIds.size());
    // The i-th part is Orthanc's file of the i-th listed instance.
    EXPECT_EQ(parts, OrthancFiles());
    EXPECT_GT(received, 0);
}

TEST_F(ClientTransferTest, StreamCanBeCancelled) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(ApiFailure([&] { Stream(client, cancel, 2); }),
              (std::pair<int, std::string>{0, "DICOM download cancelled"}));

    ExpectCancelDuringStall(
        client, R"([{"route":"proxyDicomWeb","stallAfterBytes":5000,"stallMs":8000}])",
        [this](VelkApiClient& c, const VelkApiClient::CancelFlag& flag) { Stream(c, flag); });
}

TEST_F(ClientTransferTest, StreamCapsTimeOutsAndBrokenAnswersFail) {
    const std::size_t size = OrthancFile(World().StudyA().instanceIds[0]).size();
    // The cap applies here to the series as a whole, as its text says, and not to a single
    // instance as in the download cases.
    const std::vector<FailureCase> cases = {
        {"[]", size * 3, {0, "DICOM series exceeded the workstation safety limit"}},
        {R"([{"route":"proxyDicomWeb","oversizeBytes":1048576}])",
         size * 12 + 65536,
         {0, "DICOM series exceeded the workstation safety limit"}},
        {R"([{"route":"proxyDicomWeb","stallAfterBytes":5000,"stallMs":3000}])",
         536870912,
         {0, ""}},
        {R"([{"route":"proxyDicomWeb","truncateAfterBytes":5000}])", 536870912, {0, ""}},
        {R"([{"route":"proxyDicomWeb","status":503}])",
         536870912,
         {503, "Velk streaming DICOMweb request failed"}},
        {R"([{"route":"proxyDicomWeb","multipart":"tooFewParts"}])",
         536870912,
         {0, "DICOMweb series returned 11 instances; expected 12"}},
        {R"([{"route":"proxyDicomWeb","multipart":"tooManyParts"}])",
         536870912,
         {0, "DICOMweb series returned an unexpected instance count"}},
    };
    // ExpectFailures passes an empty flag, so it can be dropped here.
    ExpectFailures(cases,
                   [this](VelkApiClient& c, const VelkApiClient::CancelFlag&) { Stream(c); });
}

TEST_F(ClientTransferTest, StreamVariantsOfTheMultipartFramingAreRead) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    for (const char* variant : {"quotedBoundary", "lfLineEnds", "preamble"}) {
        SCOPED_TRACE(variant);
        // The nested braces build an array with one object, for example
        // [{"route":"proxyDicomWeb","multipart":"preamble"}]. Each round replaces the variant
        // before it, while the same client goes on being used.
        World().SetCloudFaults(json::array({{{"route", "proxyDicomWeb"}, {"multipart", variant}}}));
        // Both sides are sorted, so this compares only the bytes of the parts. Their order is
        // checked through the ids inside Stream.
        EXPECT_EQ(Sorted(Stream(client)), Sorted(OrthancFiles()));
    }
}

}  // namespace
}  // namespace velk::test
