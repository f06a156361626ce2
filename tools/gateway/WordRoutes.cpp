/*
 * Lets a signed-in user work on a study's Word report through a session. Opening one checks access
 * to the study, creates a first document if the report has none, and stores a WordSession whose id
 * the client then puts in the document path. Download and upload find that session through
 * CallersSession and then read the latest version or add one. Users of one organization share a
 * study's report and its versions, but a session answers only to the user who opened it.
 */
#include "tools/gateway/WordRoutes.h"

#include <openssl/evp.h>

#include "storage/FileDigest.h"
#include "tools/gateway/ApiReply.h"
#include "tools/gateway/DocxBuilder.h"
#include "tools/gateway/RequestAuth.h"
#include "tools/gateway/SecureRandom.h"
#include "tools/gateway/StudyAccess.h"

namespace velk::gateway {

namespace {

using nlohmann::json;

constexpr const char* kDocxType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
// GET and PUT share this pattern; its one capture is the session id that CallersSession reads as
// matches[1].
constexpr const char* kSessionPath = "/apps/ris/api/desktop-word/sessions/([^/]+)/document";

// One report per organization and study, so every session of that study edits the same versions.
std::string StableId(const std::string& prefix, const std::string& organizationId,
                     const std::string& studyUid) {
    // The line break keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // give the same key.
    const std::string key = organizationId + "\n" + studyUid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(key.data(), key.size(), digest, &size, EVP_sha256(), nullptr);
    // Keeps 12 of the 32 digest bytes, so an id is the prefix and 24 hex characters. Changing the
    // key or this length gives every report a new id, under which versions saved before would not
    // be found.
    return prefix + ToLowerHex(digest, 12);
}

// The result points into the configuration's own list, so it is valid only as long as that list is
// unchanged. Null means that no template has the id.
const WordTemplate* FindTemplate(const GatewayConfig& config, const std::string& id) {
    for (const auto& t : config.templates)
        if (t.id == id) return &t;
    return nullptr;
}

// The session named in the path, when it is the caller's; otherwise replies 404 or 403.
std::optional<WordSession> CallersSession(RouteCall& call, const httplib::Request& req,
                                          httplib::Response& res, const Grant& grant) {
    const auto session = call.state.wordSessions.Find(req.matches[1]);
    if (!session) {
        SendNotFound(res);
        return std::nullopt;
    }
    // Both must match, so a colleague from the same organization gets 403 too and has to open a
    // session of their own.
    if (session->organizationId != grant.organizationId || session->userId != grant.userId) {
        SendForbidden(res);
        return std::nullopt;
    }
    return session;
}

void Templates(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    if (!RequireSession(call.state, req, res)) return;
    json templates = json::array();
    for (const auto& t : call.state.config.templates)
        templates.push_back({{"id", t.id},
                             {"name", t.name},
                             {"description", t.description},
                             {"language", t.language},
                             {"direction", t.direction}});
    SendJson(res, 200, {{"templates", templates}});
}

void OpenSession(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    if (!grant) return;
    const auto body = ParseObjectBody(req);
    // A missing body leaves uid empty, and IsPlainId refuses an empty id. That is what keeps the
    // next line, and the code after it, from dereferencing a body that is not there.
    const std::string uid = body ? RequiredText(*body, "studyInstanceUID") : std::string();
    if (!IsPlainId(uid) || (body->contains("templateId") && !body->at("templateId").is_string())) {
        SendBadRequest(res, "Malformed request body");
        return;
    }
    const std::string templateId = body->value("templateId", "");
    const WordTemplate* chosen = FindTemplate(call.state.config, templateId);
    // Leaving the template out is allowed; only a non-empty id that matches no template gives 404.
    if (!templateId.empty() && !chosen) {
        SendNotFound(res);
        return;
    }
    // Only the permission matters here, so the Orthanc id is dropped: the report ids are made from
    // the DICOM UID. This must come before AddVersion, or a refused caller would leave a report
    // behind.
    if (!FindAllowedStudyOrReply(call.state, uid, grant->organizationId, res)) return;

    WordSession session;
    session.reportId = StableId("rpt-", grant->organizationId, uid);
    session.documentId = StableId("doc-", grant->organizationId, uid);
    auto latest = call.state.reports.Latest(session.reportId);
    // The template sets the title of the first document and nothing else. Once a report has a
    // version, a later session gets that version whatever templateId it sends.
    if (!latest) {
        const std::string title = chosen ? chosen->name : std::string("Report");
        latest = call.state.reports.AddVersion(
            session.reportId, BuildDocx({title, "Study " + uid, "Findings:", "Impression:"}),
            grant->userId);
    }
    const int lifetime = call.state.config.wordSessionLifetimeSeconds;
    session.sessionId = "ws-" + RandomHex(16);
    session.versionId = latest->versionId;
    session.fileName = "VELK-Report-" + uid + ".docx";
    // The lifetime is stored twice: here as text for the client, and below in expires as a clock
    // value.
    session.expiresAt = UtcTimestampIn(lifetime);
    session.studyInstanceUID = uid;
    session.organizationId = grant->organizationId;
    session.userId = grant->userId;
    session.expires = std::chrono::system_clock::now() + std::chrono::seconds(lifetime);
    // The session must be complete by now and stored before the reply goes out, since the client
    // may use its id at once.
    call.state.wordSessions.Add(session);
    call.state.Audit("WORD_SESSION_OPEN", &*grant,
                     {{"sessionId", session.sessionId}, {"reportId", session.reportId}});
    SendJson(res, 200,
             {{"session",
               {{"sessionId", session.sessionId},
                {"reportId", session.reportId},
                {"documentId", session.documentId},
                {"versionId", session.versionId},
                {"fileName", session.fileName},
                {"expiresAt", session.expiresAt}}}});
}

void Download(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    if (!grant) return;
    const auto session = CallersSession(call, req, res, *grant);
    if (!session) return;
    // Asks for the latest version again instead of using session->versionId, which stays as it was
    // at opening. If a session opened on one version and has since uploaded another, it downloads
    // the newer one.
    const auto latest = call.state.reports.Latest(session->reportId);
    const auto bytes =
        latest ? call.state.reports.Read(session->reportId, latest->versionId) : std::nullopt;
    if (!bytes) {
        SendNotFound(res);
        return;
    }
    res.status = 200;
    res.set_content(*bytes, kDocxType);
}

void Upload(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    if (!grant) return;
    const auto session = CallersSession(call, req, res, *grant);
    if (!session) return;
    // A .docx is a zip: anything else is not a document version.
    if (req.body.size() < 4 || req.body.compare(0, 4, "PK\x03\x04") != 0) {
        SendBadRequest(res, "Malformed request body");
        return;
    }
    // An upload adds a version and does not replace the one the session was opened on. The author
    // recorded is the caller, who at this point is known to be the session's user.
    const ReportVersion version =
        call.state.reports.AddVersion(session->reportId, req.body, grant->userId);
    call.state.Audit("WORD_VERSION_SAVED", &*grant,
                     {{"sessionId", session->sessionId},
                      {"reportId", session->reportId},
                      {"versionId", version.versionId},
                      {"sha256", version.sha256},
                      {"size", version.size}});
    // Both version fields carry the id just created, and approved is false for each upload, as
    // saving does not approve a report.
    SendJson(res, 200,
             {{"result",
               {{"saved", true},
                {"approved", false},
                {"createdVersion", true},
                {"versionId", version.versionId},
                {"canonicalVersionId", version.versionId},
                {"savedAt", version.savedAt},
                {"sha256", version.sha256}}}});
}

}  // namespace

// The Word client's order is templates if wanted, then a session, then its document; the last two
// routes answer 404 for a session id that is not found.
void RegisterWordRoutes(Router& router) {
    router.Get("/apps/ris/api/desktop-word/templates", "wordTemplates", Templates);
    router.Post("/apps/ris/api/desktop-word/sessions", "wordSession", OpenSession);
    router.Get(kSessionPath, "wordDocumentGet", Download);
    router.Put(kSessionPath, "wordDocumentPut", Upload);
}

}  // namespace velk::gateway
