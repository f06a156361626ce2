#include "api/ApiNetworkRequest.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>

namespace velk {

QNetworkRequest MakeApiNetworkRequest(const QUrl& url, const RawHeaders& headers) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    return request;
}

QByteArray BearerHeader(const QString& token) {
    return "Bearer " + token.toUtf8();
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
