/*
 * Makes the gateway and the node misbehave on request and checks that each injected fault has
 * exactly the shape asked for. A test hands over a JSON list of rules, each naming a route and
 * what to do to it, then sends a request and inspects the reply or the raw bytes that arrived. A
 * new list takes the place of the one before, which lets a test step through several faults. The
 * lists belong to the shared world and outlast a single test, so the fixture empties them
 * afterwards.
 */
#include <gtest/gtest.h>

#include "harness/MultipartParts.h"
#include "harness/SharedWorldTest.h"

namespace velk::test {
namespace {

using nlohmann::json;

class GatewayFaultsTest : public SharedWorldTest {
protected:
    // The base class goes first because it may skip the test, and then there is nothing to sign in
    // to. Otherwise each test gets its own session token.
    void SetUp() override {
        SharedWorldTest::SetUp();
        if (IsSkipped()) return;
        token_ = World().SignIn(World().Radiologist());
    }
    // GoogleTest runs TearDown even when SetUp skipped the test, hence the second check. An empty
    // list removes the rules on either server, and without that a fault would leak into the next
    // test that uses this world.
    void TearDown() override {
        if (!IsSkipped()) {
            World().SetCloudFaults(json::array());
            World().SetNodeFaults(json::array());
        }
    }
    HttpReply Proxy(const std::string& path, const httplib::Headers& headers = {}) const {
        return HttpGet(World().CloudUrl(), "/apps/pacs/api/viewer-proxy/" + path, token_, headers);
    }
    // Fetches the whole series of study A as one multipart reply. The Accept header asks for the
    // files in whatever transfer syntax they are stored, which allows a byte comparison with the
    // seeded files.
    HttpReply Series() const {
        const auto& s = World().StudyA();
        return Proxy(
            "dicom-web/studies/" + s.studyInstanceUID + "/series/" + s.seriesInstanceUID,
            {{"Accept", "multipart/related; type=\"application/dicom\"; transfer-syntax=*"}});
    }
    // There is no leading slash, so the same string fits behind the proxy prefix and, with a slash
    // put in front, on Orthanc itself.
    std::string FirstInstance() const {
        return "instances/" + World().StudyA().instanceIds[0] + "/file";
    }

    std::string token_;
};

TEST_F(GatewayFaultsTest, FixedStatusReplacesTheRoute) {
    World().SetCloudFaults(R"([{"route":"studies","status":503}])"_json);
    ExpectError(HttpGet(World().CloudUrl(), "/apps/pacs/api/studies?page=1&limit=5", token_), 503,
                "Injected fault", "INJECTED_FAULT");
    // Another route still answers normally, so the rule touches just the route it names.
    EXPECT_EQ(HttpGet(World().CloudUrl(), "/api/auth/me", token_).status, 200);
}

TEST_F(GatewayFaultsTest, BodyFaultsCutPadOrStallTheBody) {
    // This copy comes straight from Orthanc, which the gateway's fault rules do not affect, and
    // serves as the reference for the three faults below.
    const std::string whole = HttpGet(World().OrthancUrl(), "/" + FirstInstance()).body;

    World().SetCloudFaults(R"([{"route":"proxyInstanceFile","truncateAfterBytes":100}])"_json);
    // A content receiver is used here because it keeps the bytes that came in before the
    // connection broke, which are what the test compares.
    httplib::Client client(World().CloudUrl());
    std::string received;
    const auto cut = client.Get("/apps/pacs/api/viewer-proxy/" + FirstInstance(),
                                {{"Authorization", "Bearer " + token_}},
                                [&](const char* data, std::size_t size) {
                                    received.append(data, size);
                                    // Returning false would cancel the download from this side,
                                    // and the result would then look like a failure for the wrong
                                    // reason.
                                    return true;
                                });
    EXPECT_FALSE(cut);  // the connection closed before the declared length
    EXPECT_EQ(received, whole.substr(0, 100));

    World().SetCloudFaults(R"([{"route":"proxyInstanceFile","oversizeBytes":4096}])"_json);
    const auto padded = Proxy(FirstInstance());
    ASSERT_EQ(padded.status, 200);
    // The padding is part of the declared length: a file of 1000 bytes is announced as 5096, with
    // its own bytes first and 4096 zero bytes after them. The reply is therefore well formed HTTP,
    // and just the content is too long.
    EXPECT_EQ(padded.Header("Content-Length"), std::to_string(whole.size() + 4096));
    EXPECT_EQ(padded.body.substr(0, whole.size()), whole);
    EXPECT_EQ(padded.body.substr(whole.size()), std::string(4096, '\0'));

    World().SetCloudFaults(
        R"([{"route":"proxyInstanceFile","stallAfterBytes":10,"stallMs":300,"delayMs":200}])"_json);
    // The clock starts before the request, so it covers the 200 ms delay as well as the 300 ms
    // stall after byte 10, together at least 500 ms. There is no upper limit, because a busy
    // machine may take longer. The body still arrives complete.
    const auto start = std::chrono::steady_clock::now();
    const auto stalled = Proxy(FirstInstance());
    EXPECT_EQ(stalled.body, whole);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(GatewayFaultsTest, MalformedJsonIsCutInHalf) {
    World().SetCloudFaults(R"([{"route":"me","malformedJson":true}])"_json);
    const auto reply = HttpGet(World().CloudUrl(), "/api/auth/me", token_);
    EXPECT_EQ(reply.status, 200);
    // The status stays 200, so a client notices the fault only when it parses. Json() reports text
    // it cannot parse as a discarded value instead of throwing, and the opening brace shows that
    // the front half was kept.
    EXPECT_TRUE(reply.Json().is_discarded()) << reply.body;
    EXPECT_EQ(reply.body.front(), '{');
}

TEST_F(GatewayFaultsTest, MultipartVariantsFrameTheSeriesTheirWay) {
    const auto expected = World().StudyA().files;
    struct Case {
        std::string variant;
        std::size_t parts;
    };
    // The first three variants change the framing and keep the number of parts. The last two
    // change the number: for four files they give three and five parts.
    for (const Case& c : std::vector<Case>{{"quotedBoundary", expected.size()},
                                           {"lfLineEnds", expected.size()},
                                           {"preamble", expected.size()},
                                           {"tooFewParts", expected.size() - 1},
                                           {"tooManyParts", expected.size() + 1}}) {
        SCOPED_TRACE(c.variant);
        World().SetCloudFaults(
            json::array({{{"route", "proxyDicomWeb"}, {"multipart", c.variant}}}));
        const auto reply = Series();
        ASSERT_EQ(reply.status, 200);
        const std::string contentType = reply.Header("Content-Type");
        // This check and the two after it compare two booleans, so they work both ways: the mark
        // must be there for its own variant and absent for the other four.
        EXPECT_EQ(contentType.find("boundary=\"") != std::string::npos,
                  c.variant == "quotedBoundary");
        // The search runs over the whole body, file bytes included. The lfLineEnds case therefore
        // also needs study A's files to contain no CR LF pair.
        EXPECT_EQ(reply.body.find("\r\n") == std::string::npos, c.variant == "lfLineEnds");
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the body opens with something other than a boundary line.
        EXPECT_EQ(reply.body.rfind("--", 0) != 0, c.variant == "preamble");
        const auto parts = SplitMultipart(contentType, reply.body);
        ASSERT_EQ(parts.size(), c.parts);
        // Parts may come in any order, so each is looked up among all the files. The loop ends
        // after as many parts as there are files, which leaves the last part of tooManyParts
        // counted but not compared.
        for (std::size_t i = 0; i < std::min(parts.size(), expected.size()); ++i)
            EXPECT_NE(std::find(expected.begin(), expected.end(), parts[i]), expected.end());
    }
}

TEST_F(GatewayFaultsTest, TheNthInstanceFails) {
    World().SetCloudFaults(R"([{"route":"proxyInstanceFile","failNthInstance":3}])"_json);
    std::vector<int> statuses;
    // All five requests ask for the same instance, so the rule counts requests and not distinct
    // files. It fires once, on the third, and the fourth and fifth succeed again.
    for (int i = 0; i < 5; ++i) statuses.push_back(Proxy(FirstInstance()).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 500, 200, 200}));

    // On the series route the count runs over the instances inside a single reply. The failure
    // then comes in mid-stream, after the reply has begun, and cannot be expressed as a status.
    World().SetCloudFaults(R"([{"route":"proxyDicomWeb","failNthInstance":2}])"_json);
    const auto& s = World().StudyA();
    httplib::Client client(World().CloudUrl());
    std::string received;
    const auto cut = client.Get("/apps/pacs/api/viewer-proxy/dicom-web/studies/" +
                                    s.studyInstanceUID + "/series/" + s.seriesInstanceUID,
                                {{"Authorization", "Bearer " + token_}},
                                [&](const char* data, std::size_t size) {
                                    received.append(data, size);
                                    return true;
                                });
    EXPECT_FALSE(cut);  // the chunked body never ended
    // A part header among the received bytes shows that the stream had started before it broke
    // off.
    EXPECT_NE(received.find(s.files.empty() ? "" : "Content-Type: application/dicom"),
              std::string::npos);
}

TEST_F(GatewayFaultsTest, NodeRepliesCanNameTheWrongClinicOrOrganization) {
    // The rule adds "-other" to the real clinic id and puts its own number in place of the
    // lifetime.
    World().SetCloudFaults(
        R"([{"route":"nodeSession","wrongClinicId":true,"expiresInSeconds":46}])"_json);
    const auto session =
        HttpSend("POST", World().CloudUrl(), "/apps/pacs/api/desktop/local-nodes/session",
                 R"({"clinicId":"clinic-a"})", "application/json", token_);
    ASSERT_EQ(session.status, 200);
    EXPECT_EQ(session.Json().at("clinicId"), "clinic-a-other");
    EXPECT_EQ(session.Json().at("expiresInSeconds"), 46);

    // Null removes the field from the reply instead of sending a null value. This list no longer
    // has wrongClinicId, and the token from this reply is used on the node below.
    World().SetCloudFaults(R"([{"route":"nodeSession","expiresInSeconds":null}])"_json);
    const auto bare =
        HttpSend("POST", World().CloudUrl(), "/apps/pacs/api/desktop/local-nodes/session",
                 R"({"clinicId":"clinic-a"})", "application/json", token_);
    EXPECT_EQ(bare.Json().count("expiresInSeconds"), 0u);

    // The node keeps its own rules, separate from the cloud's. Only the organization is altered,
    // while the clinic id stays right.
    World().SetNodeFaults(R"([{"route":"nodeIdentity","wrongOrganizationId":true}])"_json);
    const auto identity = HttpGet(World().NodeUrl(), "/api/local-node/desktop/identity",
                                  bare.Json().at("token").get<std::string>());
    EXPECT_EQ(identity.Json(), (json{{"clinicId", "clinic-a"}, {"organizationId", "org-a-other"}}));
}

TEST_F(GatewayFaultsTest, ControlRouteRejectsUnknownFaults) {
    // The test posts to the control route directly so that it can see the refusal. An unknown
    // route name and an unknown multipart variant both give 400, so a misspelt rule cannot pass as
    // a fault that does nothing.
    const auto reply = HttpSend("POST", World().CloudUrl(), "/_control/faults",
                                R"([{"route":"nowhere","status":500}])", "application/json");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(HttpSend("POST", World().CloudUrl(), "/_control/faults",
                       R"([{"route":"proxyDicomWeb","multipart":"sideways"}])", "application/json")
                  .status,
              400);
}

}  // namespace
}  // namespace velk::test
