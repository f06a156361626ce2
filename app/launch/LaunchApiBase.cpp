#include "app/launch/LaunchApiBase.h"

#include <QUrl>

#include "app/BuildValues.h"

namespace velk {

namespace {

bool IsLoopbackHost(const QString& host) {
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("::1");
}

bool IsVendorHost(const QString& host) {
    const QString domain = VendorServiceDomain().toLower();
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

}  // namespace

std::optional<QString> NormalizeLaunchApiBase(const QString& rawApiBase) {
    const QString trimmed = rawApiBase.trimmed();
    if (trimmed.isEmpty()) return QString();

    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (!url.isValid() || host.isEmpty()) return std::nullopt;
    // Any "@" in the authority, even with an empty user, means user information.
    if (url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'))) return std::nullopt;

    const bool https = scheme == QLatin1String("https");
    const bool http = scheme == QLatin1String("http");
    const bool accepted = IsLoopbackHost(host) ? (http || https) : (IsVendorHost(host) && https);
    if (!accepted) return std::nullopt;

    QString base = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                       .toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

}  // namespace velk
