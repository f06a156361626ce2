/*
 * Drives the HTTP client against a scripted loopback server and checks both what it returns and
 * what it sends. A sign-in runs as login, session check, study probe and audit post, and the tests
 * rescript single steps to see which failures end it. Study, audit and session calls need that
 * sign-in first, since the client refuses them locally without a session. Replies have to be
 * scripted before the call that fetches them. The last two tests build their own client and
 * server, because they need a dead port and a TLS listener.
 */
#include <QJsonObject>

#include <cstdlib>

#include "ApiTestSupport.h"
#include "testsupport/TempDir.h"

namespace velk::test {
namespace {

using SignInFlow = CloudTest;

TEST_F(SignInFlow, StoresTheValidatedUserAndSendsExactRequests) {
    // The session reply carries both organization fields. The effective one wins, so org-eff is
    // stored rather than org-1.
    me.Set(200,
           R"({"user":{"id":"u-1","email":"dr@clinic.test","name":"Validated","role":"reader",)"
           R"("organizationId":"org-1","effectiveOrganizationId":"org-eff",)"
           R"("organizationName":"Clinic One"}})");
    // Blanks around the e-mail are trimmed, while the password goes out unchanged, because its
    // blanks may be part of it.
    const LoginOutcome outcome = Client().Login("  dr@clinic.test ", "  pass word ");
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_EQ(outcome.user.name, "Validated");
    EXPECT_EQ(outcome.user.organizationId, "org-eff");
    EXPECT_EQ(Client().CurrentUser().role, "reader");
    EXPECT_TRUE(Client().IsAuthenticated());

    const auto requests = cloud.Requests();
    // Fatal on a mismatch, because the lines below index the requests by position: login, session
    // check, study probe, audit start.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/api/auth/login");
    EXPECT_EQ(login.LastBody(), R"({"email":"dr@clinic.test","password":"  pass word "})");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    // No token exists before the login reply, so this header must be empty. The session check is
    // the first request to carry the bearer token.
    EXPECT_EQ(requests[0].Header("Authorization"), "");
    EXPECT_EQ(requests[0].Header("User-Agent"), "VELKWorkstation/1.0");
    EXPECT_EQ(requests[0].Header("Accept"),
              "application/json, application/dicom, application/octet-stream");
    EXPECT_EQ(requests[1].target, "/api/auth/me");
    EXPECT_EQ(requests[1].Header("Authorization"), "Bearer " + kToken);
    EXPECT_EQ(requests[2].target, "/apps/pacs/api/studies?page=1&limit=1");
    EXPECT_EQ(requests[3].target, "/apps/pacs/api/viewer-audit");
    EXPECT_EQ(audit.LastBody(), R"({"event":"SESSION_START"})");
}

// Runs Login once per row with one step of the sign-in broken, and expects the row's text, no user
// and no session. The replies after the broken step stay good, so the failure can be tied to that
// step. In probe_forbidden, login and session check both succeed, and the 403 from the study probe
// still undoes the sign-in.
TEST(SignInFailure, EveryFailureSignsOutWithItsText) {
    struct Row {
        const char* name;
        int loginStatus;
        std::string loginBody;
        int meStatus;
        std::string meBody;
        int studiesStatus;
        std::string expected;  // a trailing '*' matches a prefix
    };
    const std::string user = R"({"user":)" + kUserJson + "}";
    const std::string good = R"({"token":")" + kToken + R"(","user":)" + kUserJson + "}";
    const std::vector<Row> rows = {
        {"no_token", 200, R"({"user":)" + kUserJson + "}", 200, user, 200,
         "Velk login response did not contain a valid session"},
        {"no_user_id", 200, R"({"token":"t","user":{"organizationId":"org-1"}})", 200, user, 200,
         "Velk login response did not contain a valid session"},
        {"no_organization", 200, R"({"token":"t","user":{"id":"u","organizationId":""}})", 200,
         user, 200, "A clinical organization is required to use Velk Viewer"},
        {"bad_credentials", 401, R"({"error":"Invalid e-mail or password","code":"AUTH"})", 200,
         user, 200, "Invalid e-mail or password"},
        {"malformed_login", 200, R"({"token":)", 200, user, 200,
         "Invalid JSON returned by Velk login: *"},
        {"session_without_scope", 200, good, 200, R"({"user":{"id":"u-1"}})", 200,
         "Velk session has no clinical organization scope"},
        {"session_check_fails", 200, good, 500, "oops", 200, "Velk API returned HTTP 500"},
        {"probe_forbidden", 200, good, 200, user, 403, "Study service denied"},
    };
    for (const Row& row : rows) {
        // A fresh fixture per row keeps one row's session and replies out of the next. TestBody is
        // pure virtual in GoogleTest's base class, so it needs a body before the struct can be
        // created. GoogleTest does not run this object, so SetUp is not called on it.
        struct Fixture : CloudTest {
            void TestBody() override {}
        } f;
        f.login.Set(row.loginStatus, row.loginBody);
        f.me.Set(row.meStatus, row.meBody);
        // The body is the same for all rows, but its message becomes the error text only in the
        // row with status 403.
        f.studies.Set(row.studiesStatus, R"({"message":"Study service denied"})");
        const LoginOutcome outcome = f.Client().Login("dr@clinic.test", "pw");
        EXPECT_FALSE(outcome.ok) << row.name;
        const std::string error = outcome.error.toStdString();
        if (row.expected.back() == '*') {
            // Searching backwards from position 0 can match only at the start, so the result is 0
            // for a matching prefix and npos otherwise. The tail is left open because it holds the
            // JSON parser's own wording.
            EXPECT_EQ(error.rfind(row.expected.substr(0, row.expected.size() - 1), 0), 0u)
                << row.name << ": " << error;
        } else {
            EXPECT_EQ(error, row.expected) << row.name;
        }
        EXPECT_TRUE(outcome.user.id.isEmpty()) << row.name;
        EXPECT_FALSE(f.Client().IsAuthenticated()) << row.name;
        EXPECT_TRUE(f.Client().CurrentUser().organizationId.isEmpty()) << row.name;
    }
}

TEST_F(SignInFlow, AFailingSessionStartPostDoesNotFailTheSignIn) {
    // The audit post comes last, when the session is already confirmed, so its 500 must not undo
    // the sign-in.
    audit.Set(500, R"({"error":"audit down"})");
    SignIn();
}

using StudyList = CloudTest;

TEST_F(StudyList, ClampsTheLimitAndSendsTheTrimmedSearch) {
    SignIn();
    // Limits are held to 1..200, so 0 and -5 become 1 and 500 becomes 200. A blank search adds no
    // parameter. In the last row the outer blanks go, the inner ones become %20 and & becomes %26,
    // since a raw & would start a new parameter.
    const std::vector<std::tuple<QString, int, std::string>> rows = {
        {"", 0, "page=1&limit=1"},
        {"   ", -5, "page=1&limit=1"},
        {"", 500, "page=1&limit=200"},
        {"  Doe & Co/1 ", 50, "page=1&limit=50&search=Doe%20%26%20Co/1"},
    };
    for (const auto& [search, limit, query] : rows) {
        Client().ListStudies(search, limit);
        EXPECT_EQ(cloud.Requests().back().target, "/apps/pacs/api/studies?" + query);
    }
}

TEST_F(StudyList, MapsRowsAndDropsRowsWithoutIds) {
    SignIn();
    // Five entries go in and two come out: s-2 has an empty orthancId, s-3 an empty study UID, and
    // 7 is not an object. For s-1 a non-blank study tag beats the row's own field, so CBCT
    // replaces "Row desc", while the empty bodyPartExamined falls back to JAW. The double
    // backslash is JSON escaping and stands for one character.
    studies.Set(200, R"({"studies":[
        {"id":"s-1","orthancId":"o-1","studyInstanceUID":"1.1","studyDate":"20260301",
         "source":"pacs","modality":" CT ","studyDescription":"Row desc","bodyPart":"JAW",
         "patient":{"fullName":"Doe^Jane"},
         "studyTags":{"modality":"  ","modalitiesInStudy":" CT\\SR ","studyDescription":" CBCT ",
                      "bodyPartExamined":""}},
        {"id":"s-2","orthancId":"","studyInstanceUID":"1.2"},
        {"id":"s-3","orthancId":"o-3","studyInstanceUID":""},
        7,
        {"id":"s-4","orthancId":"o-4","studyInstanceUID":"1.4"}]})");
    const auto rows = Client().ListStudies("", 200);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "s-1");
    EXPECT_EQ(rows[0].patientName, "Doe^Jane");
    EXPECT_EQ(rows[0].modality, " CT ");  // blank tag: the row's own value, untrimmed
    EXPECT_EQ(rows[0].modalitiesInStudy, " CT\\SR ");
    EXPECT_EQ(rows[0].studyDescription, "CBCT");
    EXPECT_EQ(rows[0].bodyPart, "JAW");
    EXPECT_EQ(rows[0].studyDate, "20260301");
    EXPECT_EQ(rows[0].source, "pacs");
    EXPECT_EQ(rows[1].orthancId, "o-4");
    EXPECT_TRUE(rows[1].patientName.isEmpty());

    // A missing studies field, or one that is not an array, counts as an empty list and not as an
    // error.
    for (const char* body : {R"({})", R"({"studies":{"a":1}})"}) {
        studies.Set(200, body);
        EXPECT_TRUE(Client().ListStudies("", 10).empty()) << body;
    }
    // A top-level array is valid JSON but not the expected object. The parser has no error to
    // report, which is why the message ends in "no error occurred".
    studies.Set(200, "[]");
    EXPECT_EQ(ApiFailure([&] { Client().ListStudies("", 10); }).second,
              "Invalid JSON returned by Velk study list: no error occurred");
}

TEST_F(StudyList, RefusesLocallyWhenSignedOut) {
    // The client makes this 401 itself; the empty request list below confirms that nothing was
    // sent.
    EXPECT_EQ(ApiFailure([&] { Client().ListStudies("", 10); }),
              std::make_pair(401, std::string("Velk viewer session is not authenticated")));
    EXPECT_EQ(ApiFailure([&] { Client().ValidateSession(); }).first, 401);
    EXPECT_TRUE(cloud.Requests().empty());
}

using Audit = CloudTest;

TEST_F(Audit, BodyCarriesOnlyNonEmptyTargetAndDetails) {
    EXPECT_FALSE(Client().PostViewerAudit("STUDY_OPEN", "1.2.3"));
    EXPECT_TRUE(cloud.Requests().empty());  // signed out: no traffic
    SignIn();
    EXPECT_TRUE(Client().PostViewerAudit("STUDY_OPEN", "  1.2.3 "));
    EXPECT_EQ(audit.LastBody(), R"({"event":"STUDY_OPEN","targetId":"1.2.3"})");
    // The blank target is left out of the body. QJsonObject keeps its keys sorted, so details
    // comes before event and event before targetId, whatever the order of insertion.
    EXPECT_TRUE(Client().PostViewerAudit(
        "STUDIES_REFRESH", "  ",
        QJsonObject{{"count", 3}, {"searchActive", false}, {"source", "desktop"}}));
    EXPECT_EQ(audit.LastBody(), R"({"details":{"count":3,"searchActive":false,"source":"desktop"},)"
                                R"("event":"STUDIES_REFRESH"})");
    // A refused post is reported as false and not as an exception, so callers need no catch.
    audit.Set(503, "{}");
    EXPECT_FALSE(Client().PostViewerAudit("SESSION_END"));
}

TEST_F(Audit, AStalledAuditServiceOnlyReturnsFalse) {
    SignIn();
    // Holds the reply back before answering. The client has to give up waiting and return false;
    // an exception would fail the test.
    audit.Handle([this](const httplib::Request&, httplib::Response& res) {
        cloud.Stall();
        Reply(res, 200, "{}");
    });
    EXPECT_FALSE(Client().PostViewerAudit("SESSION_END"));
}

using RequestCore = CloudTest;

// A JSON session reply padded with blanks to exactly `size` bytes.
std::string PaddedSessionReply(std::size_t size) {
    // Trailing blanks are legal JSON whitespace, so padding changes the length and not the
    // content. The size must not be below the JSON's own length, or resize would cut it.
    std::string body = R"({"user":)" + kUserJson + "}";
    body.resize(size, ' ');
    return body;
}

TEST_F(RequestCore, ByteCapIsExactAndWinsOverTheStatus) {
    ApiClientConfig config = Config();
    // The cap has to be set before MakeClient, and the sign-in's own replies must fit within it as
    // well.
    config.maxJsonResponseBytes = 4096;
    MakeClient(config);
    SignIn();
    // 4096 bytes equal the cap and pass, while 4097 fail.
    me.Set(200, PaddedSessionReply(4096));
    EXPECT_EQ(Client().ValidateSession().id, "u-1");
    const std::pair<int, std::string> tooLarge{
        0, "Velk API response exceeded the workstation safety limit"};
    me.Set(200, PaddedSessionReply(4097));
    EXPECT_EQ(ApiFailure([&] { Client().ValidateSession(); }), tooLarge);
    // An oversized 404 gives the size error with status 0, so the 404 is lost on purpose once the
    // cap is passed.
    me.Set(404, PaddedSessionReply(4097));
    EXPECT_EQ(ApiFailure([&] { Client().ValidateSession(); }), tooLarge);
}

TEST_F(RequestCore, ErrorBodiesGiveStatusMessageAndCode) {
    SignIn();
    // A blank error field is skipped in favour of message, and both the text and the code are
    // trimmed.
    me.Set(404, R"({"error":"  ","message":"  Session not found  ","code":" GONE "})");
    try {
        Client().ValidateSession();
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL();
    } catch (const VelkApiError& e) {
        EXPECT_EQ(e.Status(), 404);
        EXPECT_STREQ(e.what(), "Session not found");
        EXPECT_EQ(e.Code(), "GONE");
    }
    // HTML holds no message to use, so the text is built from the status.
    me.Set(500, "<html>Internal error</html>");
    EXPECT_EQ(ApiFailure([&] { Client().ValidateSession(); }),
              std::make_pair(500, std::string("Velk API returned HTTP 500")));
    me.Set(200, R"([{"user":1}])");
    EXPECT_EQ(ApiFailure([&] { Client().ValidateSession(); }),
              std::make_pair(0, std::string("Invalid JSON returned by Velk session validation: "
                                            "no error occurred")));
}

// A 200 reply declaring `length` bytes that sends a few and then stalls or drops the line.
RouteReply::Handler PartialBody(LoopbackServer& server, std::size_t length, bool drop) {
    // The handler keeps a reference to the server, which must therefore outlive it; length and
    // drop are copied.
    return [&server, length, drop](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            length, "application/octet-stream",
            [&server, drop](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The 8 is the byte count of the fragment. Later calls have a non-zero offset and
                // write nothing, and returning false ends the reply short of its declared length.
                if (offset == 0) return sink.write("{\"user\":", 8);
                if (!drop) server.Stall();
                return false;
            });
    };
}

TEST_F(RequestCore, StalledCutAndOversizedBodiesEndInTheirErrors) {
    ApiClientConfig config = Config();
    config.requestTimeoutMs = 0;  // still a 1000 ms timer
    config.maxJsonResponseBytes = 4096;
    MakeClient(config);
    SignIn();
    // Just 8 bytes arrive, yet the size error is expected: the declared 100000 is enough to exceed
    // 4096.
    me.Handle(PartialBody(cloud, 100000, false));
    EXPECT_EQ(
        ApiFailure([&] { Client().ValidateSession(); }),
        std::make_pair(0, std::string("Velk API response exceeded the workstation safety limit")));
    // A declared 3000 is under the cap, so the client waits for the rest until its timer fires.
    me.Handle(PartialBody(cloud, 3000, false));
    EXPECT_EQ(ApiFailure([&] { Client().ValidateSession(); }),
              std::make_pair(0, std::string("Velk API request timed out")));
    // The wording of a dropped line comes from the network layer, so the checks only rule out
    // other causes. In particular, the partial body must not reach the JSON parser.
    me.Handle(PartialBody(cloud, 3000, true));
    const auto [status, text] = ApiFailure([&] { Client().ValidateSession(); });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "Velk API request timed out");
    EXPECT_EQ(text.find("Invalid JSON"), std::string::npos);
}

TEST(RequestCoreTransport, UnreachableServerIsStatusZero) {
    int closedPort = 0;
    {
        // The inner scope destroys the server, so the port was really bound a moment ago but has
        // no listener when the client connects.
        LoopbackServer gone;
        closedPort = gone.port();
    }
    VelkApiClient client(ApiClientConfig{QString("http://127.0.0.1:%1").arg(closedPort)});
    const LoginOutcome outcome = client.Login("a@b.test", "pw");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Velk API returned HTTP 0");
}

TEST(RequestCoreTransport, AnUntrustedCertificateIsNeverAccepted) {
    TempDir dir;
    const std::string cert = (dir / "cert.pem").string();
    const std::string key = (dir / "key.pem").string();
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    LoopbackServer tls(cert, key);
    // This route would grant the login, so a client that accepted the certificate would leave a
    // recorded request.
    tls.http().Post("/api/auth/login", [](const httplib::Request&, httplib::Response& res) {
        Reply(res, 200, R"({"token":"t","user":)" + kUserJson + "}");
    });
    VelkApiClient client(ApiClientConfig{QString::fromStdString(tls.Url())});
    const LoginOutcome outcome = client.Login("a@b.test", "secret");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Velk API returned HTTP 0");
    EXPECT_TRUE(tls.Requests().empty());  // the password never reached the server
}

}  // namespace
}  // namespace velk::test
