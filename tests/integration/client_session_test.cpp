/*
 * Runs the viewer's API client against a test gateway and checks sign-in, session validation,
 * study lists and audit posts. Results are judged from both sides: what the client returns or
 * throws, and what the gateway wrote to its request log and audit file. Failures are produced by
 * handing the gateway a list of faults per route. Each new list takes the place of the one before,
 * so a test puts an empty list back before it relies on a healthy gateway again.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include <algorithm>
#include <sstream>

#include "ClientWorldTest.h"

namespace velk::test {
namespace {

using nlohmann::json;

class ClientSessionTest : public ClientWorldTest {
protected:
    // The audit events recorded so far, once one named `event` is there.
    static std::vector<json> AuditEvents(const std::string& event) {
        // The wait looks for raw text such as "event":"STUDY_OPEN" with no space after the colon,
        // so it depends on the gateway writing compact JSON. The closing quote keeps a longer
        // event name with the same start from matching.
        const std::string text =
            ReadFileTextOnceItHolds(World().Cloud().DataDir() / "audit.jsonl",
                                    "\"event\":\"" + event + "\"", std::chrono::seconds(5));
        std::vector<json> events;
        // The file holds one JSON object per line. Blank lines are skipped because json::parse
        // throws on empty input.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) events.push_back(json::parse(line));
        return events;
    }
    // Returns the newest event of that name, or a null json if none is found. On null, contains()
    // is false but value() throws, so a test that starts with value() cannot pass by accident on a
    // missing event. An older event of the same name also ends the wait.
    static json LastAudit(const std::string& event) {
        const auto events = AuditEvents(event);
        const auto it = std::find_if(events.rbegin(), events.rend(),
                                     [&](const json& e) { return e.value("event", "") == event; });
        return it == events.rend() ? json() : *it;
    }

    // Sorted, so that lists can be compared without depending on the order the gateway returns
    // rows in. The expected side has to be sorted as well.
    static std::vector<std::string> OrthancIds(const std::vector<ViewerStudySummary>& rows) {
        std::vector<std::string> ids;
        for (const auto& row : rows) ids.push_back(row.orthancId.toStdString());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(ClientSessionTest, SignInValidatesProbesAndRecordsTheSessionStart) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    ASSERT_TRUE(client.IsAuthenticated());
    const SessionUser user = client.CurrentUser();
    EXPECT_EQ(user.id, "user-a1");
    EXPECT_EQ(user.email, "radiologist@clinic-a.test");
    EXPECT_EQ(user.organizationId, "org-a");
    EXPECT_EQ(user.organizationName, "Clinic A Dental");
    EXPECT_EQ(user.role, "radiologist");

    // The start event says who signed in and nothing more: targetId and details must be absent as
    // keys, not merely empty.
    const json start = LastAudit("SESSION_START");
    EXPECT_EQ(start.value("userId", ""), "user-a1");
    EXPECT_EQ(start.value("organizationId", ""), "org-a");
    EXPECT_FALSE(start.contains("targetId"));
    EXPECT_FALSE(start.contains("details"));
    // The probe asks for one row of the organization's list.
    EXPECT_NE(RequestLog(World().Cloud(), R"("path":"/apps/pacs/api/studies?page=1&limit=1")")
                  .find(R"("path":"/apps/pacs/api/studies?page=1&limit=1")"),
              std::string::npos);
}

TEST_F(ClientSessionTest, FailedSignInsReportTheReasonAndLeaveTheClientSignedOut) {
    // The expected text is taken from the gateway itself with a plain HTTP post, so the test holds
    // no copy of it. It must not be empty, or a client that reported no reason at all would match
    // it.
    const std::string wrongPasswordText =
        HttpSend("POST", World().CloudUrl(), "/api/auth/login",
                 R"({"email":"radiologist@clinic-a.test","password":"wrong"})", "application/json")
            .Json()
            .value("error", "");
    ASSERT_FALSE(wrongPasswordText.empty());
    struct Case {
        const char* name;
        Account account;
        json faults;
        std::string error;  // exact, or the start of it when it ends in "..."
    };
    Account wrongPassword = World().Radiologist();
    wrongPassword.password = "wrong";
    // The faults hit the routes that a sign-in passes through: login, then me for the session
    // check, then studies for the probe. A fault on a later route leaves the earlier ones working,
    // so each case fails at its own step.
    const std::vector<Case> cases = {
        {"wrong password", wrongPassword, json::array(), wrongPasswordText},
        {"no organization", World().UserWithoutOrganization(), json::array(),
         "A clinical organization is required to use Velk Viewer"},
        {"login reply cut", World().Radiologist(),
         R"([{"route":"login","malformedJson":true}])"_json,
         "Invalid JSON returned by Velk login: ..."},
        {"session check fails", World().Radiologist(), R"([{"route":"me","status":503}])"_json,
         "Injected fault"},
        {"session check cut", World().Radiologist(),
         R"([{"route":"me","malformedJson":true}])"_json,
         "Invalid JSON returned by Velk session validation: ..."},
        {"probe fails", World().Radiologist(), R"([{"route":"studies","status":500}])"_json,
         "Injected fault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, even with an empty list, so that no fault carries over from the case
        // before. The new client likewise starts without a session.
        World().SetCloudFaults(c.faults);
        VelkApiClient& client = NewClient(Config());
        const LoginOutcome outcome = client.Login(Q(c.account.email), Q(c.account.password));
        EXPECT_FALSE(outcome.ok);
        const std::string error = outcome.error.toStdString();
        // For "Invalid JSON returned by Velk login: ..." the last three characters are dropped and
        // the rest must be found at position 0, which leaves the JSON parser's own wording open.
        // The size test comes first because size() - 3 would wrap around on a shorter string.
        if (c.error.size() > 3 && c.error.substr(c.error.size() - 3) == "...") {
            EXPECT_EQ(error.rfind(c.error.substr(0, c.error.size() - 3), 0), 0u) << error;
        } else {
            EXPECT_EQ(error, c.error);
        }
        // This also holds for the cases where the login request succeeded and a later step failed:
        // no session and no user may remain.
        EXPECT_FALSE(client.IsAuthenticated());
        EXPECT_TRUE(outcome.user.id.isEmpty());
    }
}

TEST_F(ClientSessionTest, SessionCheckAnswersForTheSignedInUserOnly) {
    VelkApiClient& client = SignedIn(World().Admin());
    EXPECT_EQ(client.ValidateSession().id, "user-a2");

    World().SetCloudFaults(R"([{"route":"me","status":401}])"_json);
    EXPECT_EQ(ApiFailure([&] { client.ValidateSession(); }),
              (std::pair<int, std::string>{401, "Injected fault"}));
    EXPECT_TRUE(client.IsAuthenticated());  // a 401 does not sign the client out
    // The fault is removed first, so the next 401 cannot be the injected one. Its different text
    // confirms that.
    World().SetCloudFaults(json::array());

    client.ClearSession();
    EXPECT_EQ(ApiFailure([&] { client.ValidateSession(); }),
              (std::pair<int, std::string>{401, "Velk viewer session is not authenticated"}));
}

TEST_F(ClientSessionTest, StudyListIsScopedSearchedAndLimited) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    const auto all = client.ListStudies({}, 200);
    // The organization has exactly these two studies. Comparing whole lists catches a foreign
    // study as well as a missing one.
    std::vector<std::string> orgA = {World().StudyA().studyOrthancId,
                                     World().CorpusCtStudyOrthancId()};
    std::sort(orgA.begin(), orgA.end());
    EXPECT_EQ(OrthancIds(all), orgA);

    // The search is trimmed before it is sent, as the logged search=alpha below shows, and lower
    // case still finds Alpha^Anna.
    const auto alpha = client.ListStudies("  alpha ", 200);
    ASSERT_EQ(alpha.size(), 1u);
    const ViewerStudySummary& row = alpha[0];
    EXPECT_EQ(row.orthancId.toStdString(), World().StudyA().studyOrthancId);
    EXPECT_EQ(row.studyInstanceUID.toStdString(), World().StudyA().studyInstanceUID);
    EXPECT_EQ(row.patientName, "Alpha^Anna");
    EXPECT_EQ(row.modality, "CT");
    EXPECT_EQ(row.source, "orthanc");
    EXPECT_NE(RequestLog(World().Cloud(), "search=alpha").find("page=1&limit=200&search=alpha"),
              std::string::npos);

    // Two studies are available, so a single row shows that the limit was applied.
    EXPECT_EQ(client.ListStudies({}, 1).size(), 1u);
    EXPECT_EQ(client.ListStudies({}, 0).size(), 1u);  // clamped up to one row
    // Another organization's patient is not found, even by name.
    EXPECT_TRUE(client.ListStudies("Bravo", 200).empty());
    // A search with a space and an ampersand reaches the gateway percent-encoded.
    EXPECT_TRUE(client.ListStudies("Alpha & Anna", 200).empty());
    EXPECT_NE(RequestLog(World().Cloud(), "search=Alpha%20%26%20Anna").find("search=Alpha%20%26"),
              std::string::npos);

    VelkApiClient& other = SignedIn(World().OtherOrganizationUser());
    EXPECT_EQ(OrthancIds(other.ListStudies({}, 200)),
              std::vector<std::string>{World().StudyB().studyOrthancId});
}

TEST_F(ClientSessionTest, StudyListFailuresCarryTheGatewaysTexts) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    World().SetCloudFaults(R"([{"route":"studies","status":502}])"_json);
    EXPECT_EQ(ApiFailure([&] { client.ListStudies({}, 10); }),
              (std::pair<int, std::string>{502, "Injected fault"}));
    World().SetCloudFaults(R"([{"route":"studies","malformedJson":true}])"_json);
    const auto [status, text] = ApiFailure([&] { client.ListStudies({}, 10); });
    // Status 0 stands for a failure that is not an HTTP error status, here a reply that could not
    // be parsed.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text.rfind("Invalid JSON returned by Velk study list: ", 0), 0u) << text;
}

TEST_F(ClientSessionTest, AuditBodiesAreRecordedAsSent) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    EXPECT_TRUE(client.PostViewerAudit("STUDY_OPEN", "  1.2.840.99  "));
    const json open = LastAudit("STUDY_OPEN");
    EXPECT_EQ(open.value("targetId", ""), "1.2.840.99");
    EXPECT_FALSE(open.contains("details"));
    EXPECT_EQ(open.value("userId", ""), "user-a1");

    // A target of blanks only is trimmed to nothing, and the key is then left out instead of being
    // sent empty.
    EXPECT_TRUE(client.PostViewerAudit(
        "STUDIES_REFRESH", "   ",
        QJsonObject{{"count", 2}, {"searchActive", false}, {"source", "desktop"}}));
    const json refresh = LastAudit("STUDIES_REFRESH");
    EXPECT_FALSE(refresh.contains("targetId"));
    EXPECT_EQ(refresh.value("details", json()),
              (json{{"count", 2}, {"searchActive", false}, {"source", "desktop"}}));

    // Unlike the list calls, an audit post reports failure by returning false and does not throw.
    World().SetCloudFaults(R"([{"route":"viewerAudit","status":500}])"_json);
    EXPECT_FALSE(client.PostViewerAudit("CACHE_CLEAR"));
    // With the fault gone, the missing session is the only reason left for the next post to fail.
    World().SetCloudFaults(json::array());
    client.ClearSession();
    EXPECT_FALSE(client.PostViewerAudit("SESSION_END"));
}

}  // namespace
}  // namespace velk::test
