/*
 * Tests two ways of fetching DICOM data from a loopback server: parallel downloads of single
 * instances and one multipart stream for a series. The Transfers fixture serves both routes; the
 * instance id picks how a download behaves, while `stream` holds the scripted series reply. Sinks
 * append to `delivered`, which is compared with the bytes that Instance builds from an id.
 * Instance handlers count themselves in inFlight and maxInFlight, and `gate` makes them wait for
 * each other. Transfers need a sign-in first, and tests that loop clear the shared state between
 * rounds.
 */
#include <algorithm>
#include <filesystem>
#include <thread>

#include "ApiTestSupport.h"
#include "testsupport/TempDir.h"

namespace velk::test {
namespace {

// Used both in the bodies and in the Content-Type values, which must agree for the parts to be
// found.
const std::string kBoundary = "b0undary-9c";

// Builds 136 bytes plus the id: a 128-byte zero preamble, the DICM mark, two line breaks and the
// id. The double line break looks like the end of part headers, so a parser that searched for it
// again inside the payload would cut the instance.
std::string Instance(const std::string& id) {
    return std::string(128, '\0') + "DICM\r\n\r\n" + id;
}

// Frames each part with 52 bytes: 13 for the delimiter, 37 for the header and its line breaks, 2
// for the closing line break. The preamble adds 10 and the final marker 17. Three instances with
// one-character ids are 137 bytes each, so the body is 10 + 3 * 189 + 17 = 594 bytes.
std::string Multipart(const std::vector<std::string>& parts) {
    std::string body = "preamble\r\n";
    for (const auto& part : parts) {
        body += "--" + kBoundary + "\r\nContent-Type: application/dicom\r\n\r\n" + part + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
}

// Serves `body` in small chunks under a declared length (the body's own size unless given);
// after `cutAt` bytes the line is dropped, or held when `stall` is set.
RouteReply::Handler Chunked(LoopbackServer& server, int status, std::string type, std::string body,
                            std::size_t declared = 0, std::size_t cutAt = SIZE_MAX,
                            bool stall = false) {
    // The body is copied into the handler and again into the provider, because httplib runs the
    // provider after the handler has returned. The server is held by reference and must outlive
    // both.
    return [&server, status, type, body, declared, cutAt, stall](const httplib::Request&,
                                                                 httplib::Response& res) {
        res.status = status;
        res.set_content_provider(declared ? declared : body.size(), type.c_str(),
                                 [&server, body, cutAt, stall](std::size_t offset, std::size_t,
                                                               httplib::DataSink& sink) {
                                     // Reached when the cut comes early or the declared length
                                     // exceeds the body. If the lengths agree and there is no cut,
                                     // httplib has all its bytes and stops asking before this
                                     // point.
                                     if (offset >= std::min(cutAt, body.size())) {
                                         if (stall) server.Stall();
                                         return false;
                                     }
                                     // At most 7 bytes go out per call, less at the end of the
                                     // body or at the cut. With cutAt 10 the writes are 7 and 3
                                     // bytes.
                                     const std::size_t n = std::min(
                                         {std::size_t{7}, body.size() - offset, cutAt - offset});
                                     return sink.write(body.data() + offset, n);
                                 });
    };
}

class Transfers : public CloudTest {
public:
    Transfers() : stream(200, "") {
        cloud.http().Get(
            R"(/apps/pacs/api/viewer-proxy/instances/(.*)/file)",
            [this](const httplib::Request& req, httplib::Response& res) {
                // Refused requests leave before they are counted, so they cannot raise the peak.
                if (!Authorized(req, res)) return;
                const int running = ++inFlight;
                int seen = maxInFlight.load();
                // Raises the recorded peak without a lock. A failed exchange reloads `seen`, so
                // with running at 3 the loop ends once this thread stores 3 or finds that another
                // has stored 3 or more.
                while (running > seen && !maxInFlight.compare_exchange_weak(seen, running)) {
                }
                ServeInstance(req.matches[1], res);
                // The count covers the time in the handler, not the sending of a body that a
                // provider supplies afterwards.
                --inFlight;
            });
        cloud.http().Get(R"(/apps/pacs/api/viewer-proxy/dicom-web/studies/(.*)/series/(.*))",
                         [this](const httplib::Request& req, httplib::Response& res) {
                             if (Authorized(req, res)) stream.Apply(req, res);
                         });
    }

    void ServeInstance(const std::string& id, httplib::Response& res) {
        if (id == "missing") return Reply(res, 404, R"({"error":"Instance not found"})");
        // Ids starting with "slow" are held first and then answered like ordinary ones, which
        // gives other requests time to fail or be cancelled.
        if (id.rfind("slow", 0) == 0) cloud.Stall(std::chrono::seconds(3));
        if (id == "gate") {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            // The deadline keeps the test from hanging when the client runs fewer requests than
            // `gate`; the peak then stays too low and the check fails.
            while (inFlight < gate && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Declares 1048576 bytes but sends 4. The handler is called on the spot with an empty
        // request, which it ignores.
        if (id == "huge") return Chunked(cloud, 200, "application/dicom", "DICM", 1 << 20)({}, res);
        if (id == "stall") {
            return Chunked(cloud, 200, "application/dicom", Instance(id), 0, 10, true)({}, res);
        }
        // A short pause lets parallel requests overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Reply(res, 200, Instance(id), "application/dicom");
    }

    // Shared by both sinks. For a stream, `completed` holds the ordinal of the part.
    struct Delivery {
        std::string id;
        std::string bytes;
        std::uint64_t completed;
        std::uint64_t total;
    };
    // Appends without a lock, so it relies on the client never running two sink calls at once. The
    // fixture must outlive the returned sink.
    VelkApiClient::InstanceSink Collect() {
        return [this](const std::string& id, const std::vector<std::uint8_t>& bytes,
                      std::uint64_t completed, std::uint64_t total) {
            delivered.push_back({id, std::string(bytes.begin(), bytes.end()), completed, total});
        };
    }
    VelkApiClient::PartSink CollectParts() {
        return [this](const std::string& id, const std::uint8_t* data, std::uint64_t size,
                      std::uint64_t ordinal, std::uint64_t total) {
            // Copies the bytes, so the record does not depend on the pointer once the call has
            // ended.
            delivered.push_back(
                {id, std::string(reinterpret_cast<const char*>(data), size), ordinal, total});
        };
    }
    void Retrieve(const std::vector<std::string>& ids,
                  const VelkApiClient::CancelFlag& cancel = nullptr) {
        Client().RetrieveSeriesDicomWeb("1.2.3", "1.2.3.4", ids, CollectParts(), nullptr, cancel);
    }
    // Returns the flag at once and sets it from a second thread after the delay. The caller must
    // join `setter` before it goes out of scope, because destroying a joinable thread ends the
    // program. The shared pointer keeps the flag alive for both sides.
    static VelkApiClient::CancelFlag CancelAfter(std::chrono::milliseconds delay,
                                                 std::thread& setter) {
        auto flag = std::make_shared<std::atomic<bool>>(false);
        setter = std::thread([flag, delay] {
            std::this_thread::sleep_for(delay);
            *flag = true;
        });
        return flag;
    }

    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::atomic<int> gate{0};
    RouteReply stream;
    std::vector<Delivery> delivered;
};

TEST_F(Transfers, DownloadsEveryInstanceCountingDuplicates) {
    SignIn();
    // The repeated i-1 is fetched and counted twice, so the total is 5 and not 4. The second id
    // has a blank and a slash, which must be escaped to stay within one path segment.
    const std::vector<std::string> ids = {"i-1", "i 2/x", "i-3", "i-1", "i-5"};
    Client().DownloadInstances(ids, Collect(), nullptr, 2);
    ASSERT_EQ(delivered.size(), 5u);
    // Delivery order between ids is left open; the running count must still go from 1 to 5, and
    // the bytes must belong to the reported id.
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i].completed, i + 1);
        EXPECT_EQ(delivered[i].total, 5u);
        EXPECT_EQ(delivered[i].bytes, Instance(delivered[i].id));
    }
    EXPECT_EQ(std::count_if(delivered.begin(), delivered.end(),
                            [](const Delivery& d) { return d.id == "i-1"; }),
              2);
    EXPECT_EQ(
        cloud.CountTargetsStartingWith("/apps/pacs/api/viewer-proxy/instances/i%202%2Fx/file"), 1u);
    const auto last = cloud.Requests().back();
    EXPECT_EQ(last.Header("Accept"), "application/dicom, application/octet-stream");
    EXPECT_EQ(last.Header("Authorization"), "Bearer " + kToken);
    EXPECT_EQ(last.Header("User-Agent"), "VELKWorkstation/1.0");
    EXPECT_LE(maxInFlight.load(), 2);
}

// Each "gate" request waits until `gate` requests are in flight at once, so the peak is the
// number the client really runs together, not what a fast server happens to overlap.
TEST_F(Transfers, ConcurrencyIsClampedAndReallyRunsAtOnce) {
    SignIn();
    // Concurrency is held to 1..16, so 0 runs one at a time and 100 runs sixteen. With 6, twelve
    // instances make two full rounds.
    const struct {
        std::uint64_t concurrency;
        int expected;
        std::size_t instances;  // whole rounds, so no round waits for a gate it cannot fill
    } rows[] = {{0, 1, 4}, {6, 6, 12}, {10, 10, 20}, {100, 16, 32}};
    for (const auto& row : rows) {
        // Set before the download starts, as the handlers read it while they run. Resetting the
        // peak keeps an earlier row from hiding a lower one.
        gate = row.expected;
        maxInFlight = 0;
        delivered.clear();
        Client().DownloadInstances(std::vector<std::string>(row.instances, "gate"), Collect(),
                                   nullptr, row.concurrency);
        EXPECT_EQ(maxInFlight.load(), row.expected) << row.concurrency;
        EXPECT_EQ(delivered.size(), row.instances);
    }
}

TEST_F(Transfers, AnErrorInTheMiddleAbortsTheOthersAndStartsNoMore) {
    SignIn();
    // With three at once, both slow requests and the missing one start together. The 404 arrives
    // while the slow ones are held, so nothing is delivered and no later id is requested.
    const std::vector<std::string> ids = {"slow-1", "slow-2", "missing", "later-1", "later-2"};
    EXPECT_EQ(ApiFailure([&] { Client().DownloadInstances(ids, Collect(), nullptr, 3); }),
              std::make_pair(404, std::string("Instance not found")));
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(cloud.CountTargetsStartingWith("/apps/pacs/api/viewer-proxy/instances/later"), 0u);
}

TEST_F(Transfers, SinkFailureCapAndStallEndTheDownload) {
    SignIn();
    int calls = 0;
    try {
        Client().DownloadInstances(
            {"a", "b", "c", "d", "e"},
            [&](const auto&, const auto&, auto, auto) {
                // The exception must reach the caller with its text intact, and the count staying
                // at 3 shows that the sink is not called again.
                if (++calls == 3) throw std::runtime_error("disk full");
            },
            nullptr, 2);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
    EXPECT_EQ(calls, 3);

    ApiClientConfig config = Config();
    // "ok" takes 138 bytes and fits. "huge" goes over by its declared length alone, as it sends
    // just 4 bytes.
    config.maxDicomBytes = 1000;
    MakeClient(config);
    SignIn();
    EXPECT_EQ(
        ApiFailure([&] {
            Client().DownloadInstances({"ok", "huge"}, Collect(), nullptr, 1);
        }),
        std::make_pair(0, std::string("A DICOM instance exceeded the workstation safety limit")));
    // Ten bytes arrive and then the line is held. The wording is left open, so any non-empty text
    // with status 0 will do.
    const auto [status, text] =
        ApiFailure([&] { Client().DownloadInstances({"stall"}, Collect(), nullptr, 1); });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(text.empty());
}

TEST_F(Transfers, CancellationBeforeAndDuring) {
    SignIn();
    // A flag that is already set must stop the download before any instance is requested.
    auto preset = std::make_shared<std::atomic<bool>>(true);
    const std::pair<int, std::string> cancelled{0, "DICOM download cancelled"};
    EXPECT_EQ(ApiFailure([&] {
                  Client().DownloadInstances({"a", "b"}, Collect(), preset, 2);
              }),
              cancelled);
    EXPECT_EQ(cloud.CountTargetsStartingWith("/apps/pacs/api/viewer-proxy/instances/"), 0u);

    std::thread setter;
    // The flag flips after 150 ms, while the slow replies are still held, so cancelling has to
    // interrupt requests that are under way.
    const auto flag = CancelAfter(std::chrono::milliseconds(150), setter);
    EXPECT_EQ(ApiFailure([&] {
                  Client().DownloadInstances({"slow-1", "slow-2", "slow-3"}, Collect(), flag, 2);
              }),
              cancelled);
    setter.join();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(Transfers, ArgumentAndSessionChecks) {
    // The client is signed out throughout, which exposes the order of the checks: an empty id list
    // returns before the sink is looked at, and a missing sink is reported before the missing
    // session.
    Client().DownloadInstances({}, nullptr, nullptr, 10);  // nothing to do, nothing checked
    EXPECT_THROW(Client().DownloadInstances({"a"}, nullptr, nullptr, 10), std::invalid_argument);
    EXPECT_EQ(ApiFailure([&] { Client().DownloadInstances({"a"}, Collect(), nullptr, 10); }),
              std::make_pair(401, std::string("Velk viewer session is not authenticated")));
    EXPECT_EQ(ApiFailure([&] { Retrieve({"a"}); }).first, 401);
    EXPECT_THROW(Client().RetrieveSeriesDicomWeb("", "s", {"a"}, CollectParts(), nullptr, nullptr),
                 std::invalid_argument);
    EXPECT_THROW(Client().RetrieveSeriesDicomWeb("s", "s", {}, CollectParts(), nullptr, nullptr),
                 std::invalid_argument);
    EXPECT_TRUE(cloud.Requests().empty());
}

TEST_F(Transfers, StreamDeliversPartsInOrderWhileTheyArrive) {
    SignIn();
    const std::string type = "multipart/related; type=\"application/dicom\"; boundary=" + kBoundary;
    // The delimiter is 13 bytes and a write at most 7, so every boundary is split across writes
    // and the parser has to join the pieces.
    stream.Handle(
        Chunked(cloud, 200, type, Multipart({Instance("x"), Instance("y"), Instance("z")})));
    std::vector<std::int64_t> progress;
    Client().RetrieveSeriesDicomWeb(
        "1.2.3", "1.2.3.4", {"i-x", "i-y", "i-z"}, CollectParts(),
        [&](std::int64_t r, std::int64_t) { progress.push_back(r); }, nullptr);
    ASSERT_EQ(delivered.size(), 3u);
    // Parts are named by their position in the requested ids: the second part becomes i-y,
    // although its bytes hold only y.
    EXPECT_EQ(delivered[1].id, "i-y");
    EXPECT_EQ(delivered[1].bytes, Instance("y"));
    EXPECT_EQ(delivered[2].completed, 3u);
    EXPECT_EQ(delivered[2].total, 3u);
    EXPECT_FALSE(progress.empty());
    const auto request = cloud.Requests().back();
    EXPECT_EQ(request.target, "/apps/pacs/api/viewer-proxy/dicom-web/studies/1.2.3/series/1.2.3.4");
    EXPECT_EQ(request.Header("Accept"),
              R"(multipart/related; type="application/dicom"; transfer-syntax=*)");
}

TEST_F(Transfers, StreamFailuresEndInTheirErrors) {
    SignIn();
    // Here the boundary is quoted and another parameter follows, so the client must strip the
    // quotes and stop at the closing one.
    const std::string type = "multipart/related; boundary=\"" + kBoundary + "\"; type=x";
    const std::string three = Multipart({Instance("1"), Instance("2"), Instance("3")});
    struct Row {
        const char* name;
        RouteReply::Handler handler;
        std::vector<std::string> ids;
        std::pair<int, std::string> error;
        std::size_t delivered;
    };
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    // A fuzzer's Content-Type line with a 30,000-character boundary; the control bytes it starts
    // with cannot travel in a header, the rest is the value the server sends.
    std::string longBoundaryType = ReadFileText(std::filesystem::path(VELK_SOURCE_DIR) /
                                                "fuzz/regressions/content-type-boundary-30000.txt");
    // If the marker were absent, find would give npos and the whole string would be erased; the
    // length check below then stops the test.
    longBoundaryType.erase(0, longBoundaryType.find("multipart/"));
    longBoundaryType.erase(longBoundaryType.find_last_not_of("\r\n") + 1);
    ASSERT_GT(longBoundaryType.size(), 30000u);
    // Parts are handed over as they complete, so late errors leave earlier ones delivered. In
    // truncated_last_part the 40 missing bytes are 19 of framing and 21 of the third instance, so
    // two arrive. In close_marker_cut just the final dashes and line break are missing: all three
    // arrive, but the stream still counts as incomplete. The 404 body is well-formed multipart,
    // yet none of it may be delivered.
    const std::vector<Row> rows = {
        {"error_page_is_never_parsed",
         Chunked(cloud, 404, type, three),
         five,
         {404, "Velk streaming DICOMweb request failed"},
         0},
        {"no_boundary",
         Chunked(cloud, 200, "multipart/related", three),
         five,
         {0, "DICOMweb response did not include a multipart boundary"},
         0},
        {"boundary_longer_than_the_standard_allows",
         Chunked(cloud, 200, longBoundaryType, three),
         five,
         {0, "Malformed streaming DICOMweb response boundary"},
         0},
        {"too_few",
         Chunked(cloud, 200, type, three),
         five,
         {0, "DICOMweb series returned 3 instances; expected 5"},
         3},
        {"too_many",
         Chunked(cloud, 200, type, three),
         {"a", "b"},
         {0, "DICOMweb series returned an unexpected instance count"},
         2},
        {"truncated_last_part",
         Chunked(cloud, 200, type, three.substr(0, three.size() - 40)),
         {"a", "b", "c"},
         {0, "Incomplete streaming DICOMweb part"},
         2},
        {"close_marker_cut",
         Chunked(cloud, 200, type, three.substr(0, three.size() - 4)),
         {"a", "b", "c"},
         {0, "Incomplete streaming DICOMweb part"},
         3},
    };
    // One sign-in serves all rows, so a failed stream must leave the session usable.
    for (const Row& row : rows) {
        delivered.clear();
        stream.Handle(row.handler);
        EXPECT_EQ(ApiFailure([&] { Retrieve(row.ids); }), row.error) << row.name;
        EXPECT_EQ(delivered.size(), row.delivered) << row.name;
    }
    // All 594 bytes of a complete body arrive, but 694 were declared. The early close must surface
    // as a transport error and not as a parser message.
    stream.Handle(Chunked(cloud, 200, type, three, three.size() + 100));  // line dropped early
    const auto [status, text] = ApiFailure([&] { Retrieve({"a", "b", "c"}); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text.find("DICOMweb"), std::string::npos) << text;
}

TEST_F(Transfers, StreamCapStallAndCancel) {
    ApiClientConfig config = Config();
    config.maxDicomBytes = 4096;
    MakeClient(config);
    SignIn();
    const std::string type = "multipart/related; boundary=" + kBoundary;
    // The declared 1048576 bytes exceed the cap of 4096, so the limit error is due although only
    // 64 bytes are sent before the line is held.
    stream.Handle(Chunked(cloud, 200, type, Multipart({Instance("1")}), 1 << 20, 64, true));
    EXPECT_EQ(ApiFailure([&] { Retrieve({"a"}); }),
              std::make_pair(0, std::string("DICOM series exceeded the workstation safety limit")));
    // The cut at 250 falls inside the second part, which starts at offset 199. The held line must
    // end in a transport error, not in a complaint about an incomplete part.
    stream.Handle(
        Chunked(cloud, 200, type, Multipart({Instance("1"), Instance("2")}), 0, 250, true));
    const auto [status, text] = ApiFailure([&] { Retrieve({"a", "b"}); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text.find("DICOMweb"), std::string::npos) << text;
    std::thread setter;
    // The stalled reply set above is still in place, so the flag has to break the wait for data
    // that never comes.
    const auto flag = CancelAfter(std::chrono::milliseconds(150), setter);
    EXPECT_EQ(ApiFailure([&] {
                  Retrieve({"a", "b"}, flag);
              }),
              std::make_pair(0, std::string("DICOM download cancelled")));
    setter.join();
}

}  // namespace
}  // namespace velk::test
