#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

namespace velk {

// What the update service trusts and how long it waits. The program always runs with the build
// values (UpdateServiceConfigFromBuild); tests give their own domain, roots and short time-outs.
struct UpdateServiceConfig {
    // Hosts equal to this domain, or below it, are the only ones the service talks to.
    QString trustedDomain;
    // SHA-1 thumbprint of the root that must end the installer signer's chain.
    QString rootThumbprint;
    // PEM certificates trusted for installer signatures in addition to the system store.
    QByteArray signingRootsPem;
    // Extra authorities for the https connections; empty in the program.
    QList<QSslCertificate> tlsCaCertificates;
    // Whole manifest check, from request to last byte.
    int checkDeadlineMs = 10000;
    // The installer download is dropped when no byte arrives for this long.
    int downloadInactivityTimeoutMs = 60000;
    qint64 maxInstallerBytes = 536870912;
};

}  // namespace velk
