// Sign-in, session check, study list and audit events.
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>

#include "api/ApiJson.h"
#include "api/ParseSessionUser.h"
#include "api/VelkApiClient.h"

namespace velk {
namespace {

// Signs a user in, checks the session, lists studies and posts audit events. Login stores the
// token before its later steps, because those requests take it from token_. A standard exception
// on the way ends in ClearSession and a failed LoginOutcome, not a throw. ListStudies also fills
// studyUidByOrthancId_, which ResolveStudyOnLocalNode later uses to find the study on a node.
// Token, user and map are written under mutex_, which is not held during requests.
QString Text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

// The trimmed tag, else the row's own value untrimmed.
QString TagOrRow(const QJsonObject& tags, const char* tagKey, const QJsonObject& row,
                 const char* rowKey) {
    // A tag of blanks only counts as empty here and lets the row's value through.
    const QString tag = Text(tags, tagKey).trimmed();
    return tag.isEmpty() ? Text(row, rowKey) : tag;
}

}  // namespace

LoginOutcome VelkApiClient::Login(const QString& email, const QString& password) {
    LoginOutcome outcome;
    try {
        const QJsonObject body{{"email", email.trimmed()}, {"password", password}};
        // The empty bearer keeps a token from an earlier session out of this request. The email is
        // trimmed, but the password is sent exactly as typed.
        const QByteArray reply =
            ExecuteRequest("POST", QUrl(config_.baseUrl + "/api/auth/login", QUrl::TolerantMode),
                           QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json",
                           QString(), config_.requestTimeoutMs, config_.maxJsonResponseBytes);
        const QJsonObject object = ParseJsonObject(reply, "Velk login");
        const QString token = Text(object, "token");
        const SessionUser user = ParseSessionUser(object.value(QLatin1String("user")).toObject());
        if (token.isEmpty() || user.id.isEmpty()) {
            throw VelkApiError(0, "Velk login response did not contain a valid session");
        }
        // Kept apart from the check above so that a valid account without an organization gets its
        // own message and a 403.
        if (user.organizationId.isEmpty()) {
            throw VelkApiError(403, "A clinical organization is required to use Velk Viewer");
        }
        {
            std::lock_guard lock(mutex_);
            token_ = token;
            user_ = user;
        }
        const SessionUser validated = ValidateSession();
        {
            std::lock_guard lock(mutex_);
            // The answer of the session check replaces the user from the login reply.
            // RefreshLocalNodeSession later compares the node's organization with this one.
            user_ = validated;
        }
        // The list is thrown away; the call makes sign-in fail if the account cannot read studies,
        // and one row is enough for that.
        ListStudies(QString(), 1);
        // The result is ignored, so a lost audit event does not undo the sign-in.
        PostViewerAudit(QStringLiteral("SESSION_START"));
        outcome.ok = true;
        outcome.user = validated;
    } catch (const std::exception& e) {
        // The token may already be stored when a later step throws, so the session is cleared
        // whichever step failed.
        ClearSession();
        outcome.ok = false;
        outcome.error = QString::fromUtf8(e.what());
        outcome.user = {};
    }
    return outcome;
}

// Returns the user without storing it; Login writes it to user_. A reply without a user id or
// organization is refused even if the HTTP call succeeded.
SessionUser VelkApiClient::ValidateSession() {
    const QByteArray reply = SendRequest("GET", "/api/auth/me", {}, {}, true,
                                         config_.requestTimeoutMs, config_.maxJsonResponseBytes);
    const QJsonObject object = ParseJsonObject(reply, "Velk session validation");
    const SessionUser user = ParseSessionUser(object.value(QLatin1String("user")).toObject());
    if (user.id.isEmpty() || user.organizationId.isEmpty()) {
        throw VelkApiError(403, "Velk session has no clinical organization scope");
    }
    return user;
}

std::vector<ViewerStudySummary> VelkApiClient::ListStudies(const QString& search, int limit) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
    // Keeps the limit within 1 to 200: 0 becomes 1 and 500 becomes 200. Only page 1 is requested,
    // so further matches need a narrower search.
    query.addQueryItem(QStringLiteral("limit"), QString::number(std::clamp(limit, 1, 200)));
    if (!search.trimmed().isEmpty()) query.addQueryItem(QStringLiteral("search"), search.trimmed());
    const QByteArray reply =
        SendRequest("GET", "/apps/pacs/api/studies?" + query.toString(QUrl::FullyEncoded), {}, {},
                    true, config_.requestTimeoutMs, config_.maxJsonResponseBytes);
    const QJsonArray rows =
        ParseJsonObject(reply, "Velk study list").value(QLatin1String("studies")).toArray();

    std::vector<ViewerStudySummary> studies;
    studies.reserve(static_cast<std::size_t>(rows.size()));
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QJsonObject patient = row.value(QLatin1String("patient")).toObject();
        const QJsonObject tags = row.value(QLatin1String("studyTags")).toObject();
        ViewerStudySummary study;
        study.id = Text(row, "id");
        study.orthancId = Text(row, "orthancId");
        study.studyInstanceUID = Text(row, "studyInstanceUID");
        study.patientName = Text(patient, "fullName");
        study.modality = TagOrRow(tags, "modality", row, "modality");
        study.modalitiesInStudy = Text(tags, "modalitiesInStudy");
        study.studyDescription = TagOrRow(tags, "studyDescription", row, "studyDescription");
        study.bodyPart = TagOrRow(tags, "bodyPartExamined", row, "bodyPart");
        study.studyDate = Text(row, "studyDate");
        study.source = Text(row, "source");
        // Both ids are needed later: the Orthanc id to read series, the study UID to find the
        // study on a node. A row lacking either is left out of both the list and the map.
        if (study.orthancId.isEmpty() || study.studyInstanceUID.isEmpty()) continue;
        {
            std::lock_guard lock(mutex_);
            // Entries from earlier searches stay in the map, so a study from a previous list can
            // still be resolved. A repeated id takes the latest UID.
            studyUidByOrthancId_.insert(study.orthancId, study.studyInstanceUID);
        }
        studies.push_back(std::move(study));
    }
    return studies;
}

// Turns any failure into false, so callers need no handler of their own. The wait is at most 5
// seconds, or less if the configured timeout is shorter.
bool VelkApiClient::PostViewerAudit(const QString& event, const QString& targetId,
                                    const QJsonObject& details) {
    try {
        QJsonObject body{{"event", event}};
        // Blank targets and empty details are left out of the body instead of being sent as empty
        // values.
        if (!targetId.trimmed().isEmpty()) body.insert("targetId", targetId.trimmed());
        if (!details.isEmpty()) body.insert("details", details);
        PostJson("/apps/pacs/api/viewer-audit", body, std::min(config_.requestTimeoutMs, 5000));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace velk
