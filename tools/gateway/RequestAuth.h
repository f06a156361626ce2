#pragma once

#include <httplib.h>

#include <optional>

#include "tools/gateway/GatewayState.h"

namespace velk::gateway {

// The caller's cloud session; otherwise replies 401 and returns nothing.
std::optional<Grant> RequireSession(GatewayState& state, const httplib::Request& req,
                                    httplib::Response& res);

// The caller's node token, valid for this node only; otherwise replies 401.
std::optional<Grant> RequireNodeToken(GatewayState& state, const httplib::Request& req,
                                      httplib::Response& res);

}  // namespace velk::gateway
