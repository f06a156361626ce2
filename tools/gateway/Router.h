#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>

#include "tools/gateway/GatewayState.h"

namespace velk::gateway {

// What a route handler gets beside the request: the shared state and the route's fault, if any.
struct RouteCall {
    GatewayState& state;
    std::optional<FaultSpec> fault;
};

using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&, RouteCall&)>;

// Registers routes under their fault names; every handler runs behind the fault switches.
class Router {
public:
    Router(httplib::Server& server, GatewayState& state) : server_(server), state_(state) {}

    void Get(const std::string& pattern, const std::string& route, RouteHandler handler);
    void Post(const std::string& pattern, const std::string& route, RouteHandler handler);
    void Put(const std::string& pattern, const std::string& route, RouteHandler handler);
    GatewayState& State() { return state_; }

private:
    httplib::Server::Handler Wrap(const std::string& route, RouteHandler handler);

    httplib::Server& server_;
    GatewayState& state_;
};

}  // namespace velk::gateway
