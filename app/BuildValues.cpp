/*
 * Turns the VELK_ build macros into Qt values and gathers three of them into an
 * UpdateServiceConfig. QStringLiteral needs each macro to expand to a string literal. Fields not
 * assigned here keep the defaults of UpdateServiceConfig.
 */
#include "app/BuildValues.h"

namespace velk {

QString VendorServiceDomain() {
    return QStringLiteral(VELK_SERVICE_DOMAIN);
}

QString VendorServiceRoot() {
    return QStringLiteral(VELK_SERVICE_ROOT);
}

QString PinnedRootThumbprint() {
    return QStringLiteral(VELK_UPDATE_ROOT_THUMBPRINT);
}

QByteArray VendorRootCertificatePem() {
    return QByteArray(VELK_UPDATE_ROOT_CERT_PEM);
}

UpdateServiceConfig UpdateServiceConfigFromBuild() {
    UpdateServiceConfig config;
    config.trustedDomain = VendorServiceDomain();
    config.rootThumbprint = PinnedRootThumbprint();
    config.signingRootsPem = VendorRootCertificatePem();
    return config;
}

}  // namespace velk
