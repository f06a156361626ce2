/*
 * Runs the whole study load against a local test server whose instance list contains unacceptable
 * ids. The fixture answers each series request with a reply the test can swap, and points the
 * cache at a folder that does not exist yet. Each case must fail with the offending id quoted,
 * leave that folder uncreated and cause no request for instance data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ApiTestSupport.h"
#include "testsupport/TempDir.h"
#include "viewer/study/LoadStudyFromOrthanc.h"

namespace velk::test {
namespace {

// A server whose instance list carries ids that are no plain file name: the load refuses the
// list before fetching or writing anything.
class UnsafeInstanceIds : public CloudTest {
public:
    UnsafeInstanceIds() : series(200, "{}") {
        // The handler reads the reply when a request arrives, so setting a new one changes the
        // next answer without registering the route again.
        cloud.http().Get(R"(/apps/pacs/api/viewer-proxy/series/(.*))",
                         [this](const httplib::Request& req, httplib::Response& res) {
                             if (Authorized(req, res)) series.Apply(req, res);
                         });
    }

    RouteReply series;
    TempDir folder;
    // Must stay declared after the folder, whose path its initialiser reads. The ull suffix makes
    // the shift 64 bits wide, as 10 << 30 does not fit in an int.
    const ViewerCacheChoice cache{QString::fromStdString((folder / "cache").string()), 7,
                                  10ull << 30};
};

TEST_F(UnsafeInstanceIds, AreRefusedBeforeAnythingIsFetchedOrWritten) {
    auto client = std::make_shared<VelkApiClient>(Config());
    ASSERT_TRUE(client->Login("dr@clinic.test", "secret").ok);
    OrthancSeriesSummary chosen;
    chosen.orthancId = "series-1";
    chosen.seriesInstanceUID = "1.2.3.4";
    chosen.instanceCount = 2;

    // Each pair is the JSON list served and the id as the error quotes it. The \n in the raw
    // string is a JSON escape that decodes to a real newline, hence \x0A. An id of 200 characters
    // is cut to 64 and three dots. Two lists hold one id although the summary says 2, and the id
    // error is still the one expected.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(["ok-1","../../escape"])", "\"../../escape\""},
        {R"(["ok-1","/etc/passwd"])", "\"/etc/passwd\""},
        {R"(["..","ok-2"])", "\"..\""},
        {R"(["line\nbreak"])", "\"line\\x0Abreak\""},
        {"[\"" + std::string(200, 'a') + "\"]", "\"" + std::string(64, 'a') + "...\""},
    };
    for (const auto& [instances, quoted] : cases) {
        SCOPED_TRACE(instances);
        series.Set(200, R"({"Instances":)" + instances + "}");
        const OrthancImageLoadResult result = RunLoadStudyFromOrthanc(
            client, "0123456789abcdef01234567", {}, cache, "study-1", "1.2.3", chosen, {}, {});
        EXPECT_EQ(result.status, OrthancLoadStatus::Failed);
        EXPECT_EQ(result.message, "Orthanc returned an unsafe instance identifier: " + quoted);
        EXPECT_FALSE(std::filesystem::exists(folder / "cache"));
    }
    for (const auto& request : cloud.Requests()) {
        EXPECT_EQ(request.target.find("/instances/"), std::string::npos) << request.target;
        EXPECT_EQ(request.target.find("/dicom-web/"), std::string::npos) << request.target;
    }
}

}  // namespace
}  // namespace velk::test
