#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tools/gateway/Router.h"

namespace velk::gateway {

using Authenticator =
    std::function<std::optional<Grant>(GatewayState&, const httplib::Request&, httplib::Response&)>;

// The organization-scoped read-through to Orthanc under `prefix` (ends in "/"): study and series
// objects, instance files and DICOMweb series, bodies streamed without being held.
void RegisterViewerProxyRoutes(Router& router, const std::string& prefix,
                               Authenticator authenticate);

}  // namespace velk::gateway
