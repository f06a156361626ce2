/*
 * Drives the cloud gateway and the local node over HTTP and checks who may read what: viewer-proxy
 * reads, study lists and searches, local-node sessions and registrations, and malformed input. A
 * test signs a seeded account in for a cloud token, trades it for a node token where the local
 * node is asked, and then compares status codes and JSON bodies. The tests draw their studies and
 * accounts from one World(), so a registration made by a test changes what later requests to that
 * world see. The plain-id check stands apart and calls the gateway's function directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "harness/SharedWorldTest.h"
#include "tools/gateway/StudyAccess.h"

namespace velk::test {
namespace {

using nlohmann::json;

// Adds nothing to its base; it gives these tests their suite name and access to World().
class GatewayScopingTest : public SharedWorldTest {};

// The four viewer-proxy reads of one series, relative to a proxy prefix.
std::vector<std::string> ProxyReads(const SeededSeries& s) {
    // The first three reads go by Orthanc ids and the last by DICOM UIDs, so both ways of naming a
    // study meet the access check. The series needs at least one instance, because front() on an
    // empty list is undefined.
    return {"studies/" + s.studyOrthancId, "series/" + s.seriesOrthancId,
            "instances/" + s.instanceIds.front() + "/file",
            "dicom-web/studies/" + s.studyInstanceUID + "/series/" + s.seriesInstanceUID};
}

// Sends the same reads with tokens of two organizations, first to the cloud and then, with the
// roles of the studies swapped, to the local node.
TEST_F(GatewayScopingTest, AnotherOrganizationsStudyIsForbiddenThroughEveryProxyRoute) {
    const std::string tokenB = World().SignIn(World().OtherOrganizationUser());
    const std::string tokenA = World().SignIn(World().Radiologist());
    const std::string nodeA = World().NodeToken(tokenA);
    for (const std::string& read : ProxyReads(World().StudyA())) {
        SCOPED_TRACE(read);
        // The pair belongs together: the 200 for the owner's token shows that the path is valid,
        // so the 403 before it comes from the caller's organization and not from a broken route.
        ExpectError(HttpGet(World().CloudUrl(), "/apps/pacs/api/viewer-proxy/" + read, tokenB), 403,
                    "Access to this resource is not allowed", "FORBIDDEN");
        EXPECT_EQ(HttpGet(World().CloudUrl(), "/apps/pacs/api/viewer-proxy/" + read, tokenA).status,
                  200);
    }
    for (const std::string& read : ProxyReads(World().StudyB())) {
        SCOPED_TRACE(read);
        ExpectError(
            HttpGet(World().NodeUrl(), "/api/local-node/desktop/viewer-proxy/" + read, nodeA), 403,
            "Access to this resource is not allowed", "FORBIDDEN");
    }
    // Turning a UID into an Orthanc id is scoped too. A study of the other organization gives 403
    // here, while a UID nobody has gives 404 in the next test.
    EXPECT_EQ(HttpGet(World().NodeUrl(),
                      "/api/local-node/desktop/resolve-study?studyInstanceUID=" +
                          World().StudyB().studyInstanceUID,
                      nodeA)
                  .status,
              403);
    const auto resolved = HttpGet(World().NodeUrl(),
                                  "/api/local-node/desktop/resolve-study?studyInstanceUID=" +
                                      World().StudyA().studyInstanceUID,
                                  nodeA);
    ASSERT_EQ(resolved.status, 200);
    // Compares the whole object, so an extra field in the reply fails the test as well as a wrong
    // id.
    EXPECT_EQ(resolved.Json(), (json{{"orthancId", World().StudyA().studyOrthancId}}));
}

TEST_F(GatewayScopingTest, UnknownAndMalformedIdsAreNotFound) {
    const std::string token = World().SignIn(World().Radiologist());
    // Has the shape of an Orthanc id and passes IsPlainId in the test below, so it stands for a
    // well-formed id that matches nothing.
    const std::string unknown = "00000000-11111111-22222222-33333333-44444444";
    // Mixes unknown ids with malformed ones. Percent escapes hide a path step from a plain text
    // comparison: "..%2Fsystem" decodes to "../system" and "%2E%2E" to "..". One case pairs a real
    // study with a series it does not hold, and the last asks for an instance resource other than
    // the file.
    const std::vector<std::string> paths = {
        "studies/" + unknown,
        "series/" + unknown,
        "instances/" + unknown + "/file",
        "dicom-web/studies/1.2.3.4.5/series/1.2.3.4.6",
        "dicom-web/studies/" + World().StudyA().studyInstanceUID + "/series/1.2.3.4.6",
        "studies/..%2Fsystem",
        "studies/..",
        "series/%2E%2E",
        "instances/../file",
        "studies/a%20b",
        "instances/" + unknown + "/tags"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto reply =
            HttpGet(World().CloudUrl(), "/apps/pacs/api/viewer-proxy/" + path, token);
        EXPECT_EQ(reply.status, 404);
        // value() falls back to an empty string when the key is missing, so a reply without an
        // error text fails the comparison instead of throwing.
        EXPECT_EQ(reply.Json().value("error", ""), "Not found");
    }
    const std::string node = World().NodeToken(token);
    EXPECT_EQ(HttpGet(World().NodeUrl(),
                      "/api/local-node/desktop/resolve-study?studyInstanceUID=1.2.3.999", node)
                  .status,
              404);
}

// A plain TEST, since the function needs no running world.
TEST(GatewayPlainIds, OnlyNamesPassNeverPathSteps) {
    // Dots alone are refused at any of the lengths tried, yet "...a" passes because it holds
    // another character. The 129-character case shows that length is limited too; the longest id
    // that still passes is not pinned here.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1.2.840.10008.5.1.4.1.1.2", true},
        {"00000000-11111111-22222222-33333333-44444444", true},
        {"...a", true},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {"a/b", false},
        {"a b", false},
        {std::string(129, '1'), false},
    };
    for (const auto& [id, plain] : cases) EXPECT_EQ(gateway::IsPlainId(id), plain) << id;
}

TEST_F(GatewayScopingTest, StudyListShowsOnlyTheOrganizationsStudiesAndHonoursSearch) {
    const std::string token = World().SignIn(World().Radiologist());
    const auto all = HttpGet(World().CloudUrl(), "/apps/pacs/api/studies?page=1&limit=200", token);
    ASSERT_EQ(all.status, 200);
    std::set<std::string> ids;
    const json rows = all.Json().at("studies");
    for (const auto& row : rows) ids.insert(row.at("orthancId"));
    // Equality of the sets catches both a missing study and a foreign one. The limit of 200 leaves
    // room for a foreign row to show up.
    EXPECT_EQ(ids, (std::set<std::string>{World().StudyA().studyOrthancId,
                                          World().CorpusCtStudyOrthancId()}));

    const auto found =
        HttpGet(World().CloudUrl(), "/apps/pacs/api/studies?page=1&limit=5&search=alpha", token);
    ASSERT_EQ(found.status, 200);
    // ASSERT ends the test here on an empty result, before [0] is read below.
    ASSERT_EQ(found.Json().at("studies").size(), 1u);
    const json row = found.Json().at("studies")[0];
    EXPECT_EQ(row.at("studyInstanceUID"), World().StudyA().studyInstanceUID);
    EXPECT_EQ(row.at("patient").at("fullName"), "Alpha^Anna");
    EXPECT_EQ(row.at("studyTags").at("modality"), "CT");
    EXPECT_EQ(row.at("studyTags").at("bodyPartExamined"), "HEAD");

    // The organization has two studies, as checked above, so a single row shows that the limit is
    // applied.
    const auto one = HttpGet(World().CloudUrl(), "/apps/pacs/api/studies?page=1&limit=1", token);
    EXPECT_EQ(one.Json().at("studies").size(), 1u);
}

// The server finds what the workstation's list shows (the date as "05 Jan 2024", the type's
// name) and the patient id, which the list cannot match itself; never another organization's.
TEST_F(GatewayScopingTest, TheStudySearchMatchesTheListsTextsAndThePatientId) {
    const std::string token = World().SignIn(World().Radiologist());
    const std::string cbct = World().StudyA().studyOrthancId;
    const std::string corpus = World().CorpusCtStudyOrthancId();
    // Terms go into the URL unescaped by the loop, so a space must be written as %20. "Jan" finds
    // both studies but "2024" just one, and the same day written as "20240105" finds none, because
    // the match is on the displayed date. "pat-a1" and "cbct" check that case is ignored.
    const std::vector<std::pair<std::string, std::set<std::string>>> cases = {
        {"PAT-A1", {cbct}},
        {"pat-a1", {cbct}},
        {"1CT1", {corpus}},
        {"Jan", {cbct, corpus}},
        {"05%20Jan%202024", {cbct}},
        {"2024", {cbct}},
        {"20240105", {}},
        {"cbct", {cbct}},
        {"Alpha", {cbct}},
        {"Bravo", {}},
        {"PAT-B1", {}},
    };
    for (const auto& [search, expected] : cases) {
        SCOPED_TRACE(search);
        const auto reply = HttpGet(
            World().CloudUrl(), "/apps/pacs/api/studies?page=1&limit=200&search=" + search, token);
        ASSERT_EQ(reply.status, 200);
        const json rows = reply.Json().at("studies");
        std::set<std::string> ids;
        for (const auto& row : rows) ids.insert(row.at("orthancId"));
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(GatewayScopingTest, LocalNodesAreScopedAndOnlyAdministratorsRegister) {
    const std::string radiologist = World().SignIn(World().Radiologist());
    const std::string admin = World().SignIn(World().Admin());
    const auto nodes =
        HttpGet(World().CloudUrl(), "/apps/pacs/api/desktop/local-nodes", radiologist);
    ASSERT_EQ(nodes.status, 200);
    // Holds before the registration below; a second run against the same world would find two
    // nodes.
    ASSERT_EQ(nodes.Json().at("nodes").size(), 1u);
    EXPECT_EQ(nodes.Json().at("nodes")[0].at("clinicId"), "clinic-a");
    EXPECT_EQ(nodes.Json().at("nodes")[0].at("baseUrl"), World().NodeUrl());

    // Asks with the radiologist's token, so the replies below differ by clinic alone.
    const auto session = [&](const std::string& clinic) {
        return HttpSend("POST", World().CloudUrl(), "/apps/pacs/api/desktop/local-nodes/session",
                        json{{"clinicId", clinic}}.dump(), "application/json", radiologist);
    };
    const auto opened = session("clinic-a");
    ASSERT_EQ(opened.status, 200);
    EXPECT_EQ(opened.Json().at("clinicId"), "clinic-a");
    EXPECT_EQ(opened.Json().at("baseUrl"), World().NodeUrl());
    EXPECT_EQ(opened.Json().at("expiresInSeconds"), 600);
    // A clinic the caller may not use is told apart from one that does not exist: 403 against 404.
    EXPECT_EQ(session("clinic-b").status, 403);
    EXPECT_EQ(session("clinic-z").status, 404);

    const std::string registration =
        json{{"clinicId", "clinic-a2"}, {"baseUrl", "http://127.0.0.1:7000"}}.dump();
    const std::string path = "/apps/pacs/api/desktop/local-nodes";
    // The same body is sent twice, first as radiologist and then as administrator, so the role
    // alone decides between 403 and 200.
    EXPECT_EQ(
        HttpSend("POST", World().CloudUrl(), path, registration, "application/json", radiologist)
            .status,
        403);
    EXPECT_EQ(
        HttpSend("POST", World().CloudUrl(), path, registration, "application/json", admin).status,
        200);
    // Being an administrator is not enough to register a clinic id that belongs to others.
    const std::string takeover =
        json{{"clinicId", "clinic-b"}, {"baseUrl", "http://127.0.0.1:7001"}}.dump();
    EXPECT_EQ(
        HttpSend("POST", World().CloudUrl(), path, takeover, "application/json", admin).status,
        403);
    // One node from the start plus clinic-a2; the two refused registrations left no entry.
    EXPECT_EQ(HttpGet(World().CloudUrl(), path, radiologist).Json().at("nodes").size(), 2u);
    EXPECT_EQ(session("clinic-a2").status, 409);  // registered, but shares no secret yet
}

TEST_F(GatewayScopingTest, MalformedBodiesAreBadRequests) {
    // Signed in as administrator because registering a node needs that role; otherwise a 403 could
    // hide the 400 expected here.
    const std::string token = World().SignIn(World().Admin());
    // Covers text that is no JSON, JSON of the wrong outer type ("[]"), missing fields, an empty
    // event, fields of the wrong type and a base URL with the scheme ftp.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/apps/pacs/api/viewer-audit", "not json"},
        {"/apps/pacs/api/viewer-audit", R"({"event":""})"},
        {"/apps/pacs/api/viewer-audit", R"({"event":"X","details":[1]})"},
        {"/apps/pacs/api/viewer-audit", R"({"event":"X","targetId":5})"},
        {"/apps/pacs/api/desktop/local-nodes", R"({"clinicId":"c"})"},
        {"/apps/pacs/api/desktop/local-nodes", R"({"clinicId":"c","baseUrl":"ftp://x"})"},
        {"/apps/pacs/api/desktop/local-nodes/session", "[]"},
        {"/apps/ris/api/desktop-word/sessions", R"({"templateId":"tpl-cbct"})"},
        {"/apps/ris/api/desktop-word/sessions", R"({"studyInstanceUID":"1.2","templateId":7})"},
    };
    for (const auto& [path, body] : cases) {
        SCOPED_TRACE(path + " " + body);
        ExpectError(HttpSend("POST", World().CloudUrl(), path, body, "application/json", token),
                    400, "Malformed request body", "BAD_REQUEST");
    }
    // A page number that does not parse is refused as well, not replaced by a default.
    EXPECT_EQ(HttpGet(World().CloudUrl(), "/apps/pacs/api/studies?page=x&limit=5", token).status,
              400);
}

}  // namespace
}  // namespace velk::test
