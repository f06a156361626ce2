/*
 * Follows a report document through the gateway: list the templates, open a word session for a
 * study, download the document, upload edits and find each one stored as its own version. Sessions
 * lead the way, since the document path is built from the session id that opening one returns. The
 * tests compare three views of an upload with each other: the reply, the file in the gateway's
 * data directory and the index beside it. A last test covers who may open a session or touch its
 * document, and which uploads are turned away.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "harness/SharedWorldTest.h"
#include "storage/FileDigest.h"

namespace velk::test {
namespace {

using nlohmann::json;

class GatewayReportsTest : public SharedWorldTest {
protected:
    // The status is checked with EXPECT because ASSERT works only in functions that return void.
    // The body is returned even after a mismatch, and a caller that then asks for "session" gets
    // an exception from at().
    json OpenSession(const std::string& token, const std::string& uid, int expectStatus = 200) {
        const auto reply =
            HttpSend("POST", World().CloudUrl(), "/apps/ris/api/desktop-word/sessions",
                     json{{"studyInstanceUID", uid}, {"templateId", "tpl-cbct"}}.dump(),
                     "application/json", token);
        EXPECT_EQ(reply.status, expectStatus) << reply.body;
        return reply.Json();
    }
    static std::string DocumentPath(const std::string& sessionId) {
        return "/apps/ris/api/desktop-word/sessions/" + sessionId + "/document";
    }
};

// Hashes the bytes in memory through OpenSSL, giving the tests a value that depends neither on the
// gateway's reply nor on the file-based digest. The buffer has room for the largest digest OpenSSL
// supports. SHA-256 sets size to 32, which makes 64 hex digits.
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return ToLowerHex(digest, size);
}

TEST_F(GatewayReportsTest, TemplatesAreListed) {
    const std::string token = World().SignIn(World().Radiologist());
    const auto reply = HttpGet(World().CloudUrl(), "/apps/ris/api/desktop-word/templates", token);
    ASSERT_EQ(reply.status, 200);
    const json templates = reply.Json().at("templates");
    // The count must be certain before the first entry is read by index. The order of the list
    // matters too, as tpl-cbct is expected first.
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0], (json{{"id", "tpl-cbct"},
                                  {"name", "CBCT report"},
                                  {"description", "Cone-beam CT of the jaws"},
                                  {"language", "en"},
                                  {"direction", "ltr"}}));
}

TEST_F(GatewayReportsTest, EveryUploadIsANewVersionStoredWithItsSha256) {
    const std::string token = World().SignIn(World().Radiologist());
    const json session = OpenSession(token, World().StudyA().studyInstanceUID).at("session");
    for (const char* key : {"sessionId", "reportId", "documentId", "versionId", "expiresAt"})
        EXPECT_FALSE(session.at(key).get<std::string>().empty()) << key;
    EXPECT_TRUE(session.at("fileName").get<std::string>().ends_with(".docx"));

    const std::string sessionId = session.at("sessionId");
    const auto first = HttpGet(World().CloudUrl(), DocumentPath(sessionId), token);
    ASSERT_EQ(first.status, 200);
    // A .docx file is a zip archive, and these four bytes open a zip entry. Searching from
    // position 0 accepts them at the very start only.
    EXPECT_EQ(first.body.rfind("PK\x03\x04", 0), 0u);
    EXPECT_EQ(first.Header("Content-Type"),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document");

    std::vector<std::string> versionIds;
    // Both edits are appended to the document as first downloaded, not to each other. They differ
    // in content and so in hash, which lets the test tell the two versions apart.
    for (const std::string suffix : {"edit one", "edit two"}) {
        const std::string edited = first.body + suffix;  // still starts as a zip
        const auto saved = HttpSend(
            "PUT", World().CloudUrl(), DocumentPath(sessionId), edited,
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document", token);
        ASSERT_EQ(saved.status, 200) << saved.body;
        const json result = saved.Json().at("result");
        EXPECT_EQ(result.at("saved"), true);
        EXPECT_EQ(result.at("createdVersion"), true);
        EXPECT_EQ(result.at("sha256"), Sha256Hex(edited));
        versionIds.push_back(result.at("versionId"));
        // Each version has its own file, named after the version id, in a directory named after
        // the report.
        const auto file = World().Cloud().DataDir() / "reports" /
                          session.at("reportId").get<std::string>() / (versionIds.back() + ".docx");
        EXPECT_EQ(ReadFileText(file), edited);
        EXPECT_EQ(Sha256HexOfFile(file).hex, Sha256Hex(edited));
        // Downloading through the same session now returns the upload just made, so a session
        // follows the newest version instead of the one it was opened with.
        EXPECT_EQ(HttpGet(World().CloudUrl(), DocumentPath(sessionId), token).body, edited);
    }
    EXPECT_NE(versionIds[0], versionIds[1]);
    const std::string index =
        ReadFileText(World().Cloud().DataDir() / "reports" /
                     session.at("reportId").get<std::string>() / "versions.jsonl");
    // The index has one line per version. Sessions of one study share a report, so an upload for
    // study A by an earlier test in the same world would raise this count.
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 3);  // the template and two uploads
    EXPECT_NE(index.find(Sha256Hex(first.body + "edit one")), std::string::npos);

    // A later session of the same study continues from the newest version.
    const json again = OpenSession(token, World().StudyA().studyInstanceUID).at("session");
    EXPECT_EQ(again.at("reportId"), session.at("reportId"));
    EXPECT_EQ(again.at("versionId"), versionIds[1]);
}

TEST_F(GatewayReportsTest, SessionsAreScopedAndUploadsChecked) {
    const std::string tokenA = World().SignIn(World().Radiologist());
    const std::string tokenB = World().SignIn(World().OtherOrganizationUser());
    // A study that exists but belongs to another organization gives 403, while one that is not
    // known at all gives 404.
    OpenSession(tokenB, World().StudyA().studyInstanceUID, 403);
    OpenSession(tokenA, "1.2.3.4.404", 404);
    const auto unknownTemplate = HttpSend(
        "POST", World().CloudUrl(), "/apps/ris/api/desktop-word/sessions",
        json{{"studyInstanceUID", World().StudyA().studyInstanceUID}, {"templateId", "tpl-x"}}
            .dump(),
        "application/json", tokenA);
    EXPECT_EQ(unknownTemplate.status, 404);

    const std::string sessionId =
        OpenSession(tokenA, World().StudyA().studyInstanceUID).at("session").at("sessionId");
    EXPECT_EQ(HttpGet(World().CloudUrl(), DocumentPath(sessionId), tokenB).status, 403);
    EXPECT_EQ(HttpGet(World().CloudUrl(), DocumentPath("ws-unknown"), tokenA).status, 404);
    // The owner of the session is refused here, so the 400 is about the content: the bytes do not
    // start like a zip.
    ExpectError(HttpSend("PUT", World().CloudUrl(), DocumentPath(sessionId), "not a document",
                         "application/octet-stream", tokenA),
                400, "Malformed request body", "BAD_REQUEST");
    // This body does start with the zip signature, so the content check has nothing to object to,
    // and the 403 has to come from the other organization's token.
    EXPECT_EQ(HttpSend("PUT", World().CloudUrl(), DocumentPath(sessionId), "PK\x03\x04 x",
                       "application/octet-stream", tokenB)
                  .status,
              403);
}

}  // namespace
}  // namespace velk::test
