#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QNetworkReply;

namespace velk {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// A request that follows redirects only within the same origin, always verifies the server's
// certificate, and carries the given raw headers in the given order.
QNetworkRequest MakeApiNetworkRequest(const QUrl& url, const RawHeaders& headers);

QByteArray BearerHeader(const QString& token);

// Calls onTooLarge once the reply is known to pass maxBytes: from its declared Content-Length
// as soon as the headers arrive (progress signals are throttled and may come late), from the
// bytes waiting to be read, or from a progress signal.
void WatchReplySize(QNetworkReply* reply, std::uint64_t maxBytes,
                    const std::function<void()>& onTooLarge);

// The reply's HTTP status, 0 when it has none.
int HttpStatusOf(const QNetworkReply& reply);
bool IsSuccessStatus(int status);

// "Velk API returned HTTP <status>", the text of an error body that names nothing.
QString HttpStatusFallbackText(int status);

}  // namespace velk
