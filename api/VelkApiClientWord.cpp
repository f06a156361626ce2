// The Word report endpoints of the reporting service.
#include <QJsonArray>
#include <QJsonValue>

#include "api/ApiJson.h"
#include "api/PercentEncodePathSegment.h"
#include "api/SafeWordFileName.h"
#include "api/VelkApiClient.h"

namespace velk {
namespace {

// Lists Word templates, opens an editing session for a study and moves the document to and from
// the reporting service. CreateWordSession supplies the session id that DownloadWordDocument and
// SaveWordDocument need, and both address the same document path. Requests carry the stored user
// token and go to the cloud address, whichever viewer route is active. Replies are checked for the
// ids needed to go on, and a missing one becomes a VelkApiError.
constexpr std::uint64_t kMaxWordDocumentBytes = 26214400;

QString Text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

// Expects an id that is already percent-encoded; a raw one could change the path.
QString DocumentPath(const QString& encodedSessionId) {
    return "/apps/ris/api/desktop-word/sessions/" + encodedSessionId + "/document";
}

// Trimming comes before encoding; otherwise blanks would be encoded and a blank id would pass the
// callers' empty check.
QString EncodedSessionId(const QString& sessionId) {
    return PercentEncodePathSegment(sessionId.trimmed().toStdString());
}

}  // namespace

std::vector<WordTemplate> VelkApiClient::ListWordTemplates() {
    const QJsonArray templates =
        ParseJsonObject(SendRequest("GET", "/apps/ris/api/desktop-word/templates", {}, {}, true,
                                    config_.requestTimeoutMs, config_.maxJsonResponseBytes),
                        "Velk desktop Word templates")
            .value(QLatin1String("templates"))
            .toArray();
    std::vector<WordTemplate> result;
    for (const QJsonValue& value : templates) {
        const QJsonObject object = value.toObject();
        WordTemplate entry{Text(object, "id"), Text(object, "name"), Text(object, "description"),
                           Text(object, "language"), Text(object, "direction")};
        // Id and name are required, while a missing description, language or direction stays an
        // empty string.
        if (!entry.id.isEmpty() && !entry.name.isEmpty()) result.push_back(std::move(entry));
    }
    return result;
}

WordSession VelkApiClient::CreateWordSession(const QString& studyInstanceUID,
                                             const QString& templateId) {
    if (studyInstanceUID.trimmed().isEmpty()) {
        throw VelkApiError(0, "Open a study before starting a Word report");
    }
    QJsonObject body{{"studyInstanceUID", studyInstanceUID.trimmed()}};
    // A blank template is left out of the body, so the service sees no template choice rather than
    // an empty one.
    if (!templateId.trimmed().isEmpty()) body.insert("templateId", templateId.trimmed());
    const QJsonObject session = ParseJsonObject(PostJson("/apps/ris/api/desktop-word/sessions",
                                                         body, config_.requestTimeoutMs),
                                                "Velk desktop Word session")
                                    .value(QLatin1String("session"))
                                    .toObject();
    // The values are given by position and must follow the field order of WordSession; two swapped
    // strings would still compile. The file name comes from the reply, so it passes through
    // SafeWordFileName before use.
    WordSession result{Text(session, "sessionId"),
                       Text(session, "reportId"),
                       Text(session, "documentId"),
                       Text(session, "versionId"),
                       SafeWordFileName(Text(session, "fileName")),
                       Text(session, "expiresAt")};
    // Only the session and version ids are required; the other fields may come back empty.
    if (result.sessionId.isEmpty() || result.versionId.isEmpty()) {
        throw VelkApiError(0, "Velk returned an incomplete desktop Word session");
    }
    return result;
}

QByteArray VelkApiClient::DownloadWordDocument(const QString& sessionId) {
    const QString encoded = EncodedSessionId(sessionId);
    if (encoded.isEmpty()) throw VelkApiError(0, "Desktop Word session is missing");
    // Uses the download timeout and a limit of its own, 26214400 bytes or 25 MiB, since the reply
    // is a document and not JSON.
    return SendRequest("GET", DocumentPath(encoded), {}, {}, true, config_.downloadTimeoutMs,
                       kMaxWordDocumentBytes);
}

// Sends the whole document with PUT under the long download timeout, but holds the reply to the
// JSON limit because only a short result comes back. An empty document is refused before it can
// replace the stored one.
WordSaveResult VelkApiClient::SaveWordDocument(const QString& sessionId,
                                               const QByteArray& document) {
    const QString encoded = EncodedSessionId(sessionId);
    if (encoded.isEmpty() || document.isEmpty()) {
        throw VelkApiError(0, "Desktop Word session or document is missing");
    }
    const QJsonObject result =
        ParseJsonObject(
            SendRequest("PUT", DocumentPath(encoded), document,
                        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                        true, config_.downloadTimeoutMs, config_.maxJsonResponseBytes),
            "Velk desktop Word save")
            .value(QLatin1String("result"))
            .toObject();
    WordSaveResult saved;
    saved.approved = result.value(QLatin1String("approved")).toBool(false);
    const QJsonValue savedValue = result.value(QLatin1String("saved"));
    // If saved is missing or not a boolean, approved decides. A result with only approved true
    // counts as saved, while saved false with approved true does not and throws below.
    saved.saved = savedValue.isBool() ? savedValue.toBool() : saved.approved;
    saved.createdVersion = result.value(QLatin1String("createdVersion")).toBool(false);
    saved.versionId = Text(result, "versionId");
    saved.canonicalVersionId = Text(result, "canonicalVersionId");
    saved.savedAt = Text(result, "savedAt");
    // HTTP success alone is not proof of a save. A reply without a result object leaves both flags
    // false and the version id empty, so it ends here.
    if (!saved.saved || saved.versionId.isEmpty()) {
        throw VelkApiError(0, "Velk did not confirm the Word report version");
    }
    return saved;
}

}  // namespace velk
