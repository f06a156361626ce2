/*
 * Checks an update address against one trusted domain, ignoring letter case.
 */
#include "app/update/UpdateUrlTrust.h"

namespace velk {

bool IsTrustedUpdateUrl(const QUrl& url, const QString& trustedDomain) {
    if (!url.isValid() || trustedDomain.isEmpty()) return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const QString domain = trustedDomain.toLower();
    // The added dot makes "notexample.com" fail for "example.com", while "dl.example.com" passes.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

}  // namespace velk
