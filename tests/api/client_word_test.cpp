/*
 * Runs the client's desktop Word calls against a test HTTP server whose four routes answer with
 * canned replies held in the fixture. A request passes `Authorized` and is then answered by the
 * matching `RouteReply`, which a test can swap with `Set` or `Handle` before its next call. The
 * tests check the returned value, the body or target the server received, or the status and
 * message that `ApiFailure` caught. All tests but the first must call `SignIn()` before using the
 * client.
 */
#include "ApiTestSupport.h"

namespace velk::test {
namespace {

class Word : public CloudTest {
public:
    Word()
        : templates(200, R"({"templates":[{"id":"t-1","name":"CBCT report","description":"d",)"
                         R"("language":"en","direction":"ltr"},{"id":"t-2"},{"name":"x"}]})"),
          session(200, SessionJson(R"("fileName":"Report.docx")")),
          document(200, "PK-docx"),
          save(200, R"({"result":{"saved":true,"approved":false,"createdVersion":true,)"
                    R"("versionId":"v-2","canonicalVersionId":"v-1","savedAt":"2026-03-01"}})") {
        auto& c = cloud.http();
        // The handlers capture `this` and consult the reply member when a request arrives, so a
        // reply changed inside a test takes effect without registering the route again.
        c.Get("/apps/ris/api/desktop-word/templates", [this](const auto& req, auto& res) {
            if (Authorized(req, res)) templates.Apply(req, res);
        });
        c.Post("/apps/ris/api/desktop-word/sessions", [this](const auto& req, auto& res) {
            if (Authorized(req, res)) session.Apply(req, res);
        });
        c.Get(R"(/apps/ris/api/desktop-word/sessions/(.*)/document)",
              [this](const auto& req, auto& res) {
                  if (Authorized(req, res)) document.Apply(req, res);
              });
        c.Put(R"(/apps/ris/api/desktop-word/sessions/(.*)/document)",
              [this](const auto& req, auto& res) {
                  if (Authorized(req, res)) save.Apply(req, res);
              });
    }

    // Takes a whole JSON member, not a bare name: `"fileName":"a.docx"` is added after a comma,
    // while an empty string leaves the member out. It is static because the constructor calls it
    // while the members are still being initialised.
    static std::string SessionJson(const std::string& fileName) {
        return R"({"session":{"sessionId":"ws-1","reportId":"r-1","documentId":"d-1",)"
               R"("versionId":"v-1","expiresAt":"2026-03-01T10:00:00Z")" +
               (fileName.empty() ? "" : "," + fileName) + "}}";
    }

    RouteReply templates;
    RouteReply session;
    RouteReply document;
    RouteReply save;
};

TEST_F(Word, EveryEndpointNeedsTheSession) {
    const std::pair<int, std::string> refused{401, "Velk viewer session is not authenticated"};
    EXPECT_EQ(ApiFailure([&] { Client().ListWordTemplates(); }), refused);
    EXPECT_EQ(ApiFailure([&] { Client().CreateWordSession("1.2.3", ""); }), refused);
    EXPECT_EQ(ApiFailure([&] { Client().DownloadWordDocument("ws-1"); }), refused);
    EXPECT_EQ(ApiFailure([&] { Client().SaveWordDocument("ws-1", "PK"); }), refused);
    // The 401 comes from the client itself: no request has reached the server.
    EXPECT_TRUE(cloud.Requests().empty());
}

// Of the three canned templates, `t-2` lacks a name and `x` lacks an id, which leaves `t-1` alone.
TEST_F(Word, TemplatesWithoutIdOrNameAreLeftOut) {
    SignIn();
    const auto list = Client().ListWordTemplates();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "CBCT report");
    EXPECT_EQ(list[0].direction, "ltr");
    // A reply without a `templates` member counts as an empty list, not as an error.
    templates.Set(200, "{}");
    EXPECT_TRUE(Client().ListWordTemplates().empty());
}

TEST_F(Word, SessionBodyAndSafeLocalFileName) {
    SignIn();
    EXPECT_EQ(ApiFailure([&] { Client().CreateWordSession("  ", "t-1"); }),
              std::make_pair(0, std::string("Open a study before starting a Word report")));
    // The study UID is trimmed, and a template id of blanks is dropped from the body instead of
    // being sent empty.
    WordSession created = Client().CreateWordSession(" 1.2.3 ", "  ");
    EXPECT_EQ(session.LastBody(), R"({"studyInstanceUID":"1.2.3"})");
    EXPECT_EQ(created.sessionId, "ws-1");
    EXPECT_EQ(created.documentId, "d-1");
    EXPECT_EQ(created.fileName, "Report.docx");
    Client().CreateWordSession("1.2.3", " t-1 ");
    EXPECT_EQ(session.LastBody(), R"({"studyInstanceUID":"1.2.3","templateId":"t-1"})");

    // The extension check ignores case and keeps the name's own spelling. A path is cut to its
    // last component, and a missing name, another extension or an embedded NUL gives the default
    // name.
    const std::vector<std::pair<std::string, QString>> names = {
        {R"("fileName":"REPORT.DOCX")", "REPORT.DOCX"},
        {R"("fileName":"Report.doc")", "VELK-Report.docx"},
        {"", "VELK-Report.docx"},
        {R"("fileName":"../../../home/user/.config/autostart/x.docx")", "x.docx"},
        {R"("fileName":"a\u0000b.docx")", "VELK-Report.docx"},
    };
    for (const auto& [member, expected] : names) {
        session.Set(200, SessionJson(member));
        EXPECT_EQ(Client().CreateWordSession("1.2.3", "").fileName, expected) << member;
    }
    // Status 200 is not enough: this session lacks its report, document, version and expiry, so
    // the call fails with status 0.
    session.Set(200, R"({"session":{"sessionId":"ws-1","fileName":"a.docx"}})");
    EXPECT_EQ(ApiFailure([&] { Client().CreateWordSession("1.2.3", ""); }),
              std::make_pair(0, std::string("Velk returned an incomplete desktop Word session")));
}

TEST_F(Word, DocumentDownloadIsCappedAtTwentyFiveMebibytes) {
    SignIn();
    EXPECT_EQ(ApiFailure([&] { Client().DownloadWordDocument("   "); }),
              std::make_pair(0, std::string("Desktop Word session is missing")));
    // An octet-stream body, so the server sends it uncompressed.
    const auto serve = [](std::size_t size) {
        // `size` is captured by value because the handler runs after `serve` has returned.
        return [size](const httplib::Request&, httplib::Response& res) {
            Reply(res, 200, std::string(size, 'w'), "application/octet-stream");
        };
    };
    // 25 * 1024 * 1024 = 26214400 bytes is still accepted; one byte more is refused.
    document.Handle(serve(26214400));
    // The outer blanks are trimmed, then the inner space and slash are escaped, so the id stays a
    // single path segment.
    EXPECT_EQ(Client().DownloadWordDocument(" ws 1/a ").size(), 26214400);
    EXPECT_EQ(cloud.Requests().back().target,
              "/apps/ris/api/desktop-word/sessions/ws%201%2Fa/document");
    document.Handle(serve(26214401));
    EXPECT_EQ(ApiFailure([&] { Client().DownloadWordDocument("ws-1"); }),
              std::make_pair(0, std::string("Velk API response exceeded the workstation safety "
                                            "limit")));
}

TEST_F(Word, SaveNeedsAConfirmedVersion) {
    SignIn();
    EXPECT_EQ(ApiFailure([&] { Client().SaveWordDocument("ws-1", QByteArray()); }),
              std::make_pair(0, std::string("Desktop Word session or document is missing")));
    // The space after `\x04` ends the hex escape; a `d` directly behind it would be read as
    // another digit.
    const WordSaveResult result = Client().SaveWordDocument("ws-1", "PK\x03\x04 docx bytes");
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.createdVersion);
    EXPECT_EQ(result.versionId, "v-2");
    EXPECT_EQ(result.canonicalVersionId, "v-1");
    EXPECT_EQ(save.LastBody(), "PK\x03\x04 docx bytes");
    EXPECT_EQ(cloud.Requests().back().Header("Content-Type"),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document");

    // With `saved` absent, the version id alone confirms the save.
    save.Set(200, R"({"result":{"approved":true,"versionId":"v-3"}})");
    EXPECT_TRUE(Client().SaveWordDocument("ws-1", "PK").saved);
    const std::pair<int, std::string> unconfirmed{0,
                                                  "Velk did not confirm the Word report version"};
    // In turn: no version id, an explicit `saved` of false that outweighs the version id, and no
    // result at all.
    for (const char* body : {R"({"result":{"approved":true}})",
                             R"({"result":{"saved":false,"versionId":"v-4"}})", R"({})"}) {
        save.Set(200, body);
        EXPECT_EQ(ApiFailure([&] { Client().SaveWordDocument("ws-1", "PK"); }), unconfirmed)
            << body;
    }
    save.Set(409, R"({"message":"Report is locked","code":"LOCKED"})");
    EXPECT_EQ(ApiFailure([&] { Client().SaveWordDocument("ws-1", "PK"); }),
              std::make_pair(409, std::string("Report is locked")));
}

}  // namespace
}  // namespace velk::test
