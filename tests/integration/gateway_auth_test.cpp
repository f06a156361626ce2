/*
 * Checks over HTTP whom the cloud gateway and the local node let in: requests with no token or an
 * unknown one, sign-in with good and bad credentials, tokens carried to the wrong server, and
 * tokens past their lifetime. Tests on the fixture use the world behind World(): SignIn gives a
 * cloud session token, and NodeToken trades that for a token the node accepts, so the two calls
 * have to run in that order. The log test also reads the files the gateway leaves in its data
 * directory. The expiry test builds its own world, because one-second lifetimes would break the
 * tests that share one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "harness/HttpCalls.h"
#include "harness/LogFiles.h"
#include "harness/SharedWorldTest.h"

namespace velk::test {
namespace {

using nlohmann::json;

class GatewayAuthTest : public SharedWorldTest {};

// Every cloud route that needs a session, with the method it is called with.
std::vector<std::pair<std::string, std::string>> ProtectedCloudRoutes(const IntegrationWorld& w) {
    const std::string proxy = "/apps/pacs/api/viewer-proxy/";
    return {{"GET", "/api/auth/me"},
            {"GET", "/apps/pacs/api/studies?page=1&limit=5"},
            {"POST", "/apps/pacs/api/viewer-audit"},
            {"GET", "/apps/pacs/api/desktop/local-nodes"},
            {"POST", "/apps/pacs/api/desktop/local-nodes"},
            {"POST", "/apps/pacs/api/desktop/local-nodes/session"},
            {"GET", proxy + "studies/" + w.StudyA().studyOrthancId},
            {"GET", proxy + "series/" + w.StudyA().seriesOrthancId},
            {"GET", proxy + "instances/" + w.StudyA().instanceIds[0] + "/file"},
            {"GET", proxy + "dicom-web/studies/" + w.StudyA().studyInstanceUID + "/series/" +
                        w.StudyA().seriesInstanceUID},
            {"GET", "/apps/ris/api/desktop-word/templates"},
            {"POST", "/apps/ris/api/desktop-word/sessions"},
            {"GET", "/apps/ris/api/desktop-word/sessions/ws-x/document"},
            {"PUT", "/apps/ris/api/desktop-word/sessions/ws-x/document"}};
}

// A GET goes out without a body. Other methods send an empty JSON object, which parses but holds
// none of the fields a route might want, so a 401 has to be decided before the content of the body
// matters.
HttpReply Call(const std::string& method, const std::string& base, const std::string& path,
               const std::string& token) {
    if (method == "GET") return HttpGet(base, path, token);
    return HttpSend(method, base, path, "{}", "application/json", token);
}

TEST_F(GatewayAuthTest, EveryProtectedRouteRefusesMissingAndUnknownTokens) {
    for (const auto& [method, path] : ProtectedCloudRoutes(World())) {
        SCOPED_TRACE(method + " " + path);
        ExpectError(Call(method, World().CloudUrl(), path, ""), 401, "Authentication required",
                    "UNAUTHENTICATED");
        // Sixty-four letters look like a token but were not handed out by any sign-in here. The
        // status is 401 as for a missing token, and the code tells the two cases apart.
        ExpectError(Call(method, World().CloudUrl(), path, std::string(64, 'a')), 401,
                    "Invalid or expired token", "INVALID_TOKEN");
    }
}

TEST_F(GatewayAuthTest, SignInReturnsTokenAndScopedUser) {
    // The address carries blanks on both sides and capitals, while the failure cases below spell
    // it in lower case. Sign-in has to trim it and ignore case to find the same user.
    const auto reply = HttpSend(
        "POST", World().CloudUrl(), "/api/auth/login",
        json{{"email", "  RADIOLOGIST@clinic-a.test "}, {"password", IntegrationWorld::kPassword}}
            .dump(),
        "application/json");
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json body = reply.Json();
    EXPECT_GE(body.at("token").get<std::string>().size(), 32u);  // at least 128 random bits
    EXPECT_EQ(body.at("user").at("id"), "user-a1");
    EXPECT_EQ(body.at("user").at("organizationId"), "org-a");
    EXPECT_EQ(body.at("user").at("organizationName"), "Clinic A Dental");

    // The token from the reply must work at once, and the user object must equal the one from
    // sign-in as a whole, so a field added to one of the two replies alone fails here.
    const auto me = HttpGet(World().CloudUrl(), "/api/auth/me", body.at("token"));
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.Json().at("user"), body.at("user"));
}

TEST_F(GatewayAuthTest, SignInFailures) {
    struct Case {
        std::string body;
        int status;
        std::string code;
    };
    // A wrong password and an unknown address give the same code, so the reply does not reveal
    // which accounts exist. The third case adds one blank to the right password: unlike the
    // address, a password is compared as typed. The remaining bodies are a missing password, a
    // numeric one, an array in place of an object, and JSON that breaks off, and they are answered
    // with 400 before credentials count.
    const std::vector<Case> cases = {
        {json{{"email", "radiologist@clinic-a.test"}, {"password", "wrong"}}.dump(), 401,
         "INVALID_CREDENTIALS"},
        {json{{"email", "stranger@clinic-a.test"}, {"password", IntegrationWorld::kPassword}}
             .dump(),
         401, "INVALID_CREDENTIALS"},
        {json{{"email", "radiologist@clinic-a.test"},
              {"password", std::string(IntegrationWorld::kPassword) + " "}}
             .dump(),
         401, "INVALID_CREDENTIALS"},
        {json{{"email", "radiologist@clinic-a.test"}}.dump(), 400, "BAD_REQUEST"},
        {json{{"email", "radiologist@clinic-a.test"}, {"password", 12}}.dump(), 400, "BAD_REQUEST"},
        {"[1,2]", 400, "BAD_REQUEST"},
        {"{\"email\": ", 400, "BAD_REQUEST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto reply =
            HttpSend("POST", World().CloudUrl(), "/api/auth/login", c.body, "application/json");
        EXPECT_EQ(reply.status, c.status);
        // The empty default turns a missing code into a readable mismatch instead of an exception.
        EXPECT_EQ(reply.Json().value("code", ""), c.code);
        EXPECT_EQ(reply.Json().count("token"), 0u);
    }
}

TEST_F(GatewayAuthTest, NodeTokensWorkOnTheirNodeOnly) {
    const std::string session = World().SignIn(World().Radiologist());
    const std::string nodeToken = World().NodeToken(session);
    const auto identity = HttpGet(World().NodeUrl(), "/api/local-node/desktop/identity", nodeToken);
    ASSERT_EQ(identity.status, 200);
    // Comparing the whole object also catches extra fields in the identity reply.
    EXPECT_EQ(identity.Json(), (json{{"clinicId", "clinic-a"}, {"organizationId", "org-a"}}));

    // A cloud session token means nothing to the node, and a node token nothing to the cloud.
    EXPECT_EQ(HttpGet(World().NodeUrl(), "/api/local-node/desktop/identity", session).status, 401);
    EXPECT_EQ(HttpGet(World().CloudUrl(), "/api/auth/me", nodeToken).status, 401);
    // A token whose signature was tampered with.
    std::string forged = nodeToken;
    // The replacement always differs from the old character: a token ending in 7 now ends in 0,
    // and one ending in 0 ends in 1. The length stays the same, so the refusal cannot come from a
    // length check.
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_EQ(HttpGet(World().NodeUrl(), "/api/local-node/desktop/identity", forged).status, 401);
}

TEST_F(GatewayAuthTest, LogsRecordRequestsAndEventsButNeverTokens) {
    const std::string token = World().SignIn(World().Radiologist());
    const auto audit =
        HttpSend("POST", World().CloudUrl(), "/apps/pacs/api/viewer-audit",
                 R"({"event":"STUDY_OPEN","targetId":"1.2.3"})", "application/json", token);
    EXPECT_EQ(audit.status, 202);
    HttpGet(World().CloudUrl(), "/apps/pacs/api/studies?page=1&limit=1&search=Alpha%20A", token);

    // The log keeps the path as it was sent, query included and with %20 still encoded, so the
    // expected text must not be decoded.
    const std::string searchLine =
        R"("path":"/apps/pacs/api/studies?page=1&limit=1&search=Alpha%20A")";
    // The gateway writes a request's log line after its reply has gone out.
    const std::string requests = ReadFileTextOnceItHolds(
        World().Cloud().DataDir() / "requests.jsonl", searchLine, std::chrono::seconds(5));
    const std::string events = ReadFileText(World().Cloud().DataDir() / "audit.jsonl");
    // A search for something absent also succeeds on an empty text. The later checks that the
    // search line and the audit event are present show that both logs really held these requests.
    EXPECT_EQ(requests.find(token), std::string::npos);
    EXPECT_EQ(events.find(token), std::string::npos);
    EXPECT_EQ(events.find(IntegrationWorld::kPassword), std::string::npos);
    EXPECT_NE(requests.find(searchLine), std::string::npos);
    EXPECT_NE(events.find(R"("event":"STUDY_OPEN")"), std::string::npos);
    EXPECT_NE(events.find(R"("targetId":"1.2.3")"), std::string::npos);
}

TEST(GatewayExpiryTest, ExpiredSessionAndNodeTokensAreRefused) {
    VELK_REQUIRE_PRIVATE_NETWORK();
    WorldOptions options;
    options.sessionLifetimeSeconds = 1;
    options.nodeSessionLifetimeSeconds = 1;
    // Two slices keep the world small, since this test reads no images.
    options.studyASlices = 2;
    IntegrationWorld world(options);
    const std::string session = world.SignIn(world.Radiologist());
    const std::string nodeToken = world.NodeToken(session);
    // Both tokens live for one second. This request shows that the session worked while fresh, so
    // the later 401 comes from its age and not from a failed sign-in.
    ASSERT_EQ(HttpGet(world.CloudUrl(), "/api/auth/me", session).status, 200);
    // With 2100 ms, at least two whole seconds pass even on a clock that counts in whole seconds.
    // A wait of 1100 ms from 10.0 to 11.1 would read as exactly one second, which may not yet
    // count as expired.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const auto me = HttpGet(world.CloudUrl(), "/api/auth/me", session);
    const auto identity = HttpGet(world.NodeUrl(), "/api/local-node/desktop/identity", nodeToken);
    EXPECT_EQ(me.status, 401);
    // An expired token gets the same code as one that was never issued.
    EXPECT_EQ(me.Json().value("code", ""), "INVALID_TOKEN");
    EXPECT_EQ(identity.status, 401);
}

}  // namespace
}  // namespace velk::test
