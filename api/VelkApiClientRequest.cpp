// The request core: one exchange per call, with its own manager, loop and timer.
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "api/ApiJson.h"
#include "api/ApiNetworkRequest.h"
#include "api/VelkApiClient.h"

namespace velk {

// Sends one HTTP request and blocks the caller until it finishes, times out or is aborted.
// SendRequest and PostJson build on config_.baseUrl and take the stored token through
// RequireToken, which throws 401 if there is none; ExecuteRequest accepts any address and bearer,
// as Login and the Local Node calls need. A body is returned only for a 2xx status without a
// network error and within the size limit. Other outcomes become a VelkApiError, with the HTTP
// status when the server refused.
QString VelkApiClient::RequireToken() const {
    std::lock_guard lock(mutex_);
    if (token_.isEmpty()) throw VelkApiError(401, "Velk viewer session is not authenticated");
    return token_;
}

QByteArray VelkApiClient::SendRequest(const QByteArray& method, const QString& path,
                                      const QByteArray& body, const QByteArray& contentType,
                                      bool requireAuth, int timeoutMs, std::uint64_t maxBytes) {
    // The token is checked before anything is sent. An empty bearer makes ExecuteRequest leave out
    // the Authorization header.
    const QString bearer = requireAuth ? RequireToken() : QString();
    return ExecuteRequest(method, QUrl(config_.baseUrl + path, QUrl::TolerantMode), body,
                          contentType, bearer, timeoutMs, maxBytes);
}

QByteArray VelkApiClient::PostJson(const QString& path, const QJsonObject& body, int timeoutMs) {
    return SendRequest("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                       "application/json", true, timeoutMs, config_.maxJsonResponseBytes);
}

QByteArray VelkApiClient::ExecuteRequest(const QByteArray& method, const QUrl& url,
                                         const QByteArray& body, const QByteArray& contentType,
                                         const QString& bearer, int timeoutMs,
                                         std::uint64_t maxBytes) {
    // Tolerant parsing can still yield an address without a host, for example from a bad node
    // address, so this is caught before a request is made.
    if (!url.isValid() || url.host().isEmpty()) {
        throw VelkApiError(0, "Invalid Velk API request URL");
    }
    RawHeaders headers{{"Accept", "application/json, application/dicom, application/octet-stream"},
                       {"User-Agent", "VELKWorkstation/1.0"}};
    if (!bearer.isEmpty()) headers.append({"Authorization", BearerHeader(bearer)});
    if (!contentType.isEmpty()) headers.append({"Content-Type", contentType});
    const QNetworkRequest request = MakeApiNetworkRequest(url, headers);

    QNetworkAccessManager manager;
    QNetworkReply* reply = nullptr;
    if (method == "GET") {
        reply = manager.get(request);
    } else if (method == "POST") {
        reply = manager.post(request, body);
    } else if (method == "PUT") {
        reply = manager.put(request, body);
    } else {
        throw VelkApiError(0, "Unsupported Velk API request method");
    }

    // The loop also handles other events of this thread, so unrelated handlers may run before the
    // call returns.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    // Aborting makes the reply finish, which ends the loop; the flag records why, since the
    // network error alone would not tell.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    WatchReplySize(reply, maxBytes, [&] {
        tooLarge = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Limits the whole exchange, not just idle time, and is at least one second: 200 becomes 1000.
    timer.start(std::max(timeoutMs, 1000));
    // A quit that comes before exec is lost, so a reply that has already finished must not enter
    // the loop.
    if (!reply->isFinished()) loop.exec();
    timer.stop();

    const int status = HttpStatusOf(*reply);
    const QByteArray replyBody = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    // Tested first because an aborted reply also carries a network error and would otherwise be
    // reported as that.
    if (timedOut) throw VelkApiError(0, "Velk API request timed out");
    // The byte count is tested again here in case the watcher did not fire before the reply
    // finished.
    if (tooLarge || static_cast<std::uint64_t>(replyBody.size()) > maxBytes) {
        throw VelkApiError(0, "Velk API response exceeded the workstation safety limit");
    }
    // Qt also sets a network error for 4xx and 5xx answers, so testing that first would lose the
    // server's own message and code.
    if (!IsSuccessStatus(status)) {
        throw VelkApiError(
            status, ExtractApiErrorMessage(replyBody, HttpStatusFallbackText(status)).toStdString(),
            ExtractApiErrorCode(replyBody).toStdString());
    }
    // Catches a connection that broke after a 2xx status had arrived, when the body may be cut
    // short.
    if (error != QNetworkReply::NoError) throw VelkApiError(0, errorText.toStdString());
    return replyBody;
}

}  // namespace velk
