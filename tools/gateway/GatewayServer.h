#pragma once

#include <httplib.h>

#include <memory>

#include "tools/gateway/GatewayState.h"

namespace velk::gateway {

// The HTTP server of one gateway: the routes of its mode, the request log, JSON error bodies.
class GatewayServer {
public:
    explicit GatewayServer(GatewayConfig config);

    // Binds to the configured loopback address and serves until Stop; false when it cannot bind.
    bool Run();
    void Stop() { server_.stop(); }
    int Port() const { return port_; }

private:
    void RegisterRoutes();
    void RegisterControlRoute();

    std::unique_ptr<GatewayState> state_;
    httplib::Server server_;
    int port_ = 0;
};

}  // namespace velk::gateway
