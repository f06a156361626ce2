/*
 * Builds the service and supplies what its check and its download have in common: the trust test
 * for addresses, the prepared request and the handling of redirects. Both operations pass through
 * MakeRequest, which makes each redirect wait for a decision, and then through
 * FollowTrustedRedirectsOnly, which takes that decision. The two calls belong together.
 */
#include "app/update/DesktopUpdateService.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include "app/BuildValues.h"
#include "app/update/UpdateUrlTrust.h"

namespace velk {

DesktopUpdateService::DesktopUpdateService(QString currentVersion, QUrl manifestUrl,
                                           QObject* parent)
    : DesktopUpdateService(std::move(currentVersion), std::move(manifestUrl),
                           UpdateServiceConfigFromBuild(), parent) {}

DesktopUpdateService::DesktopUpdateService(QString currentVersion, QUrl manifestUrl,
                                           UpdateServiceConfig config, QObject* parent)
    : QObject(parent),
      currentVersion(std::move(currentVersion)),
      manifestUrl(std::move(manifestUrl)),
      config(std::move(config)) {}

DesktopUpdateService::~DesktopUpdateService() {
    // Runs while the network manager and the other members still exist, so a running reply can be
    // aborted and its partial file removed.
    DiscardDownload();
}

bool DesktopUpdateService::IsTrustedUpdateUrl(const QUrl& url) const {
    return velk::IsTrustedUpdateUrl(url, config.trustedDomain);
}

QNetworkRequest DesktopUpdateService::MakeRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Velk-Diagnostic-Viewer/%1").arg(currentVersion));
    // Under this policy a redirect is followed only once redirectAllowed is emitted; without a
    // handler on the reply's redirected signal it would not go on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!config.tlsCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default configuration's authorities, which stay in force.
        tls.addCaCertificates(config.tlsCaCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

void DesktopUpdateService::FollowTrustedRedirectsOnly(QNetworkReply* reply,
                                                      std::function<void()> refuse) {
    connect(reply, &QNetworkReply::redirected, this,
            [this, reply, refuse = std::move(refuse)](const QUrl& target) {
                // Resolved against the reply's current address first, because a redirect target
                // may be relative and would have no host to test.
                if (IsTrustedUpdateUrl(reply->url().resolved(target))) {
                    emit reply->redirectAllowed();
                } else {
                    refuse();
                }
            });
}

}  // namespace velk
