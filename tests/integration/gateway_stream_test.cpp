/*
 * Checks that image data passes through the gateway and the node unchanged, under parallel load,
 * and without the gateway holding a whole series in memory. The tests take reference bytes from
 * Orthanc directly or from the seeded files and compare them with what the proxy routes deliver.
 * Series replies are split into parts first and compared as sorted lists. The memory test starts a
 * world of its own with a large study, so that the gateway process it measures has not served
 * other tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "harness/MultipartParts.h"
#include "harness/SharedWorldTest.h"

namespace velk::test {
namespace {

class GatewayStreamTest : public SharedWorldTest {
protected:
    static std::string DicomWebPath(const SeededSeries& s) {
        return "dicom-web/studies/" + s.studyInstanceUID + "/series/" + s.seriesInstanceUID;
    }
    // The static inside the function is built on the first call and lives until the program ends,
    // so handing out a reference is fine.
    static const httplib::Headers& DicomWebAccept() {
        static const httplib::Headers headers = {
            {"Accept", "multipart/related; type=\"application/dicom\"; transfer-syntax=*"}};
        return headers;
    }
};

// Takes the list by value and returns a sorted copy, leaving the caller's data alone. Parts need
// not arrive in the order of the seeded files. Duplicates are kept, so a part that is missing or
// sent twice still makes two lists differ.
std::vector<std::string> Sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

TEST_F(GatewayStreamTest, InstanceFilesAreOrthancsBytesWithContentLength) {
    const std::string token = World().SignIn(World().Radiologist());
    const std::string node = World().NodeToken(token);
    for (const std::string& id : World().StudyA().instanceIds) {
        const auto direct = HttpGet(World().OrthancUrl(), "/instances/" + id + "/file");
        // The same file is fetched through the cloud and through the node, each with its own
        // token. The prefix is a plain C string inside the tuple, hence the conversion before the
        // concatenation below.
        for (const auto& [base, prefix, bearer] :
             {std::tuple{World().CloudUrl(), "/apps/pacs/api/viewer-proxy/", token},
              std::tuple{World().NodeUrl(), "/api/local-node/desktop/viewer-proxy/", node}}) {
            const auto proxied =
                HttpGet(base, std::string(prefix) + "instances/" + id + "/file", bearer);
            ASSERT_EQ(proxied.status, 200);
            EXPECT_EQ(proxied.body, direct.body);
            // The length must match what Orthanc delivered, so a client can tell a full file from
            // one that was cut short.
            EXPECT_EQ(proxied.Header("Content-Length"), std::to_string(direct.body.size()));
            EXPECT_EQ(proxied.Header("Content-Type"), "application/dicom");
        }
    }
}

TEST_F(GatewayStreamTest, DicomWebSeriesPassesThroughWithOrthancsBoundary) {
    const std::string token = World().SignIn(World().Radiologist());
    const auto proxied =
        HttpGet(World().CloudUrl(), "/apps/pacs/api/viewer-proxy/" + DicomWebPath(World().StudyA()),
                token, DicomWebAccept());
    ASSERT_EQ(proxied.status, 200);
    const std::string contentType = proxied.Header("Content-Type");
    // Only the start of the header is compared, because the boundary parameter follows it.
    EXPECT_EQ(contentType.rfind("multipart/related", 0), 0u) << contentType;
    const auto parts = SplitMultipart(contentType, proxied.body);
    // The uploads were explicit little endian and transfer-syntax=* keeps them as stored.
    EXPECT_EQ(Sorted(parts), Sorted(World().StudyA().files));
    const auto direct =
        HttpGet(World().OrthancUrl(), "/" + DicomWebPath(World().StudyA()), {}, DicomWebAccept());
    // Each body is split with the boundary from its own header, so the comparison does not require
    // the two replies to use the same one.
    EXPECT_EQ(Sorted(SplitMultipart(direct.Header("Content-Type"), direct.body)), Sorted(parts));
}

TEST_F(GatewayStreamTest, SixteenParallelDownloadsAndOneStreamAtOnce) {
    const std::string token = World().SignIn(World().Radiologist());
    const auto& ids = World().StudyA().instanceIds;
    // The reference files are fetched one after another before any thread starts. The threads then
    // just read this list and need no lock.
    std::vector<std::string> expected;
    for (const auto& id : ids)
        expected.push_back(HttpGet(World().OrthancUrl(), "/instances/" + id + "/file").body);
    std::vector<std::future<bool>> downloads;
    for (int i = 0; i < 16; ++i) {
        // The counter is captured by value because it changes while the threads run. The rest is
        // captured by reference and stays valid, since futures from std::async wait for their
        // thread when destroyed and these are declared after the data they use.
        downloads.push_back(std::async(std::launch::async, [&, i] {
            // Sixteen downloads share fewer files if the study is small: with five slices,
            // download 7 takes file 2, so some files are read several times at once.
            const std::size_t k = static_cast<std::size_t>(i) % ids.size();
            const auto reply =
                HttpGet(World().CloudUrl(),
                        "/apps/pacs/api/viewer-proxy/instances/" + ids[k] + "/file", token);
            return reply.status == 200 && reply.body == expected[k];
        }));
    }
    auto stream = std::async(std::launch::async, [&] {
        const auto reply = HttpGet(World().CloudUrl(),
                                   "/apps/pacs/api/viewer-proxy/" + DicomWebPath(World().StudyA()),
                                   token, DicomWebAccept());
        return Sorted(SplitMultipart(reply.Header("Content-Type"), reply.body));
    });
    for (auto& d : downloads) EXPECT_TRUE(d.get());
    EXPECT_EQ(stream.get(), Sorted(World().StudyA().files));
}

TEST(GatewayLargeSeriesTest, StreamingKeepsTheGatewaysMemoryBounded) {
    VELK_REQUIRE_PRIVATE_NETWORK();
    WorldOptions options;
    options.studyASlices = 96;  // 96 slices of 512 x 512 x 2 bytes: 48 MiB in one reply
    options.studyARows = 512;
    options.studyAColumns = 512;
    IntegrationWorld world(options);
    const std::string token = world.SignIn(world.Radiologist());
    // Peak memory can only rise, so a reading before and one after the download show the largest
    // amount held in between, even if it was freed by then. A value of zero would make the
    // difference meaningless, which the next line rules out.
    const long before = world.Cloud().Process().PeakRssKib();
    ASSERT_GT(before, 0);

    httplib::Client client(world.CloudUrl());
    client.set_read_timeout(120, 0);
    std::uint64_t received = 0;
    httplib::Headers headers = {
        {"Authorization", "Bearer " + token},
        {"Accept", "multipart/related; type=\"application/dicom\"; transfer-syntax=*"}};
    const auto result = client.Get("/apps/pacs/api/viewer-proxy/dicom-web/studies/" +
                                       world.StudyA().studyInstanceUID + "/series/" +
                                       world.StudyA().seriesInstanceUID,
                                   headers, [&](const char*, std::size_t size) {
                                       // The bytes are counted and dropped, as their content is
                                       // checked in the tests above.
                                       received += size;
                                       return true;
                                   });
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    // The pixel data alone is 96 x 512 x 512 x 2 = 50331648 bytes. File headers and multipart
    // framing come on top, so a complete reply has to exceed that.
    EXPECT_GT(received, 96u * 512u * 512u * 2u);
    const long growthKib = world.Cloud().Process().PeakRssKib() - before;
    // A held series would add 48 MiB; the gateway buffers at most about 1 MiB of it.
    EXPECT_LT(growthKib, 16 * 1024) << "peak RSS grew by " << growthKib << " KiB";
}

}  // namespace
}  // namespace velk::test
