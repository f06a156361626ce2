#pragma once

#include <QString>
#include <QUrl>

namespace velk {

// True for a valid https address whose host is the domain itself or any subdomain of it.
bool IsTrustedUpdateUrl(const QUrl& url, const QString& trustedDomain);

}  // namespace velk
