/*
 * Settles which service the run talks to and builds the client for it, turning a refused address
 * into text instead of an exception. The chosen base goes into CreateApiClient; a null client
 * comes with the refusal that ShowInvalidApiEndpoint displays.
 */
#include "workstation/startup/StartupApiClient.h"

#include <QMessageBox>

#include <exception>

#include "app/BuildValues.h"
#include "workstation/startup/StartupValues.h"

namespace velk {

QString ChooseApiBaseUrl(const std::optional<LaunchRequest>& launch,
                         const QString& environmentBaseUrl) {
    // A launch link without a base falls through to the environment, just as if there were no
    // link.
    if (launch && !launch->apiBase.isEmpty()) return launch->apiBase;
    if (!environmentBaseUrl.isEmpty()) return environmentBaseUrl;
    return VendorServiceRoot();
}

QString ApiBaseUrlFromEnvironment() {
    return qEnvironmentVariable(startup::kApiBaseUrlVariable);
}

ApiClientCreation CreateApiClient(const QString& baseUrl) {
    ApiClientConfig config;
    config.baseUrl = baseUrl;
    // The limits come to 30 s for a request, 180 s for a download, 16 MiB of JSON and 512 MiB of
    // DICOM data.
    config.requestTimeoutMs = 30000;
    config.downloadTimeoutMs = 180000;
    config.maxJsonResponseBytes = 16777216;
    config.maxDicomBytes = 536870912;
    try {
        return {std::make_shared<VelkApiClient>(std::move(config)), {}};
    } catch (const std::exception& e) {
        return {nullptr, QString::fromUtf8(e.what())};
    }
}

void ShowInvalidApiEndpoint(const QString& refusal) {
    QMessageBox::critical(nullptr, QStringLiteral("Velk Viewer configuration"),
                          QStringLiteral("The secure API endpoint is invalid.\n\n%1").arg(refusal),
                          QMessageBox::Ok);
}

}  // namespace velk
