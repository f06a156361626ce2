#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "api/VelkApiClient.h"
#include "app/launch/LaunchRequest.h"

namespace velk {

// The API base: a launch link's accepted, non-empty base; else the environment's
// VELK_API_BASE_URL (empty counts as unset); else the vendor's https service root.
QString ChooseApiBaseUrl(const std::optional<LaunchRequest>& launch,
                         const QString& environmentBaseUrl);

// VELK_API_BASE_URL as the environment gives it.
QString ApiBaseUrlFromEnvironment();

struct ApiClientCreation {
    std::shared_ptr<VelkApiClient> client;  // null when the base URL was refused
    QString refusal;                        // the client's reason
};

// The one client of the run, with the start-up request limits.
ApiClientCreation CreateApiClient(const QString& baseUrl);

// The critical box that precedes exit code 2.
void ShowInvalidApiEndpoint(const QString& refusal);

}  // namespace velk
