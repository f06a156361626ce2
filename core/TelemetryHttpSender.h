#pragma once

#include <string>

#include "core/TelemetryEndpoint.h"

namespace velk {

// One POST of a JSON body with 10 s connection and read time-outs; true on a 2xx reply.
// TLS endpoints are sent only to a server whose certificate and name verify.
bool PostTelemetryBatch(const TelemetryEndpoint& endpoint, const std::string& body);

}  // namespace velk
