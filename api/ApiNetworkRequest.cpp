/*
 * Builds requests with one redirect and TLS policy, and judges the replies to them by size and
 * status. The size watch only reports through its callback; ending the transfer is left to the
 * caller.
 */
#include "api/ApiNetworkRequest.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <cstdint>

namespace velk {

QNetworkRequest MakeApiNetworkRequest(const QUrl& url, const RawHeaders& headers) {
    QNetworkRequest request(url);
    // Keeps a redirect from carrying the bearer header to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    // A header name given twice keeps its last value.
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    return request;
}

QByteArray BearerHeader(const QString& token) {
    return "Bearer " + token.toUtf8();
}

void WatchReplySize(QNetworkReply* reply, std::uint64_t maxBytes,
                    const std::function<void()>& onTooLarge) {
    // Capped first, since a larger unsigned limit would turn negative in the cast and reject every
    // reply.
    const auto cap = static_cast<qint64>(std::min<std::uint64_t>(maxBytes, INT64_MAX));
    // Qt reports an unknown total as -1, which must not count as a size.
    const auto above = [cap](qint64 bytes) { return bytes >= 0 && bytes > cap; };
    // The three signals can each fire for one reply, so onTooLarge must tolerate repeated calls.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [=] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && above(length.toLongLong())) onTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [=] {
        if (above(reply->bytesAvailable())) onTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [=](qint64 received, qint64 total) {
                         if (above(received) || above(total)) onTooLarge();
                     });
}

int HttpStatusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

QString HttpStatusFallbackText(int status) {
    return QStringLiteral("Velk API returned HTTP %1").arg(status);
}

}  // namespace velk
