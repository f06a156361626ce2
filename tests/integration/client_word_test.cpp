/*
 * Checks the client's Word report calls against the test gateway: listing templates, opening a
 * session for a study, and downloading and saving its document. A session must be created first,
 * because its id is what the later calls work on. Saves are verified by reading the document back
 * and by looking into the report's versions file on the gateway's disk.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "ClientWorldTest.h"

namespace velk::test {
namespace {

using nlohmann::json;

class ClientWordTest : public ClientWorldTest {};

TEST_F(ClientWordTest, TemplatesAreTheConfiguredOnes) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    const auto templates = client.ListWordTemplates();
    // Asserted and not just expected, because indexing a shorter list below would be out of
    // bounds.
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].id, "tpl-cbct");
    EXPECT_EQ(templates[0].name, "CBCT report");
    EXPECT_EQ(templates[0].description, "Cone-beam CT of the jaws");
    EXPECT_EQ(templates[0].language, "en");
    EXPECT_EQ(templates[0].direction, "ltr");
    EXPECT_EQ(templates[1].id, "tpl-pano");
}

TEST_F(ClientWordTest, EachUploadBecomesANewStoredVersion) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    const WordSession session =
        client.CreateWordSession(Q(World().StudyA().studyInstanceUID), "tpl-cbct");
    ASSERT_FALSE(session.sessionId.isEmpty());
    EXPECT_FALSE(session.reportId.isEmpty());
    EXPECT_FALSE(session.versionId.isEmpty());
    EXPECT_TRUE(session.fileName.endsWith(".docx")) << session.fileName.toStdString();
    // The name must be a bare file name without a directory part.
    EXPECT_FALSE(session.fileName.contains('/'));

    const QByteArray original = client.DownloadWordDocument(session.sessionId);
    // A .docx file is a ZIP package, and these four bytes are the signature a ZIP entry starts
    // with.
    ASSERT_TRUE(original.startsWith("PK\x03\x04"));

    QString previous = session.versionId;
    for (const char* edit : {"first edit", "second edit"}) {
        SCOPED_TRACE(edit);
        // Appending text changes the content and its hash but keeps the ZIP signature at the
        // front. Both edits start from the original, so the second does not contain the first.
        const QByteArray edited = original + QByteArray(edit);
        const WordSaveResult saved = client.SaveWordDocument(session.sessionId, edited);
        EXPECT_TRUE(saved.saved);
        EXPECT_TRUE(saved.createdVersion);
        EXPECT_FALSE(saved.savedAt.isEmpty());
        // Compared with the version just before it: the session's first one in round one, the
        // first save's in round two.
        EXPECT_NE(saved.versionId, previous);
        previous = saved.versionId;
        // The gateway keeps the bytes as uploaded and serves them as the current document.
        EXPECT_EQ(client.DownloadWordDocument(session.sessionId), edited);
        // The file must mention both the SHA-256 of the uploaded bytes, in lower-case hex, and the
        // new version id.
        const std::string versions =
            ReadFileText(World().Cloud().DataDir() / "reports" / session.reportId.toStdString() /
                         "versions.jsonl");
        EXPECT_NE(
            versions.find(
                QCryptographicHash::hash(edited, QCryptographicHash::Sha256).toHex().toStdString()),
            std::string::npos);
        EXPECT_NE(versions.find(saved.versionId.toStdString()), std::string::npos);
    }
}

TEST_F(ClientWordTest, RefusalsCarryTheGatewaysTexts) {
    VelkApiClient& client = SignedIn(World().Radiologist());
    EXPECT_EQ(ApiFailure([&] {
                  client.CreateWordSession(Q(World().StudyB().studyInstanceUID), "tpl-cbct");
              }),
              (std::pair<int, std::string>{403, "Access to this resource is not allowed"}));
    const WordSession session =
        client.CreateWordSession(Q(World().StudyA().studyInstanceUID), "tpl-pano");
    EXPECT_EQ(ApiFailure([&] { client.SaveWordDocument(session.sessionId, "not a document"); }),
              (std::pair<int, std::string>{400, "Malformed request body"}));
    EXPECT_EQ(ApiFailure([&] { client.DownloadWordDocument("no-such-session"); }).first, 404);

    // A session belongs to the user who opened it.
    VelkApiClient& other = SignedIn(World().Admin());
    EXPECT_NE(ApiFailure([&] { other.DownloadWordDocument(session.sessionId); }).first, -2);

    // The fault adds 25 MiB to the document reply. The client gives up by itself, hence status 0
    // and a text that differs from the DICOM limits.
    World().SetCloudFaults(R"([{"route":"wordDocumentGet","oversizeBytes":26214400}])"_json);
    EXPECT_EQ(ApiFailure([&] { client.DownloadWordDocument(session.sessionId); }),
              (std::pair<int, std::string>{
                  0, "Velk API response exceeded the workstation safety limit"}));
}

}  // namespace
}  // namespace velk::test
