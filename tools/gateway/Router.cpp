#include "tools/gateway/Router.h"

#include <thread>

#include "tools/gateway/ApiReply.h"
#include "tools/gateway/ReplyBody.h"

namespace velk::gateway {

void Router::Get(const std::string& pattern, const std::string& route, RouteHandler handler) {
    server_.Get(pattern, Wrap(route, std::move(handler)));
}

void Router::Post(const std::string& pattern, const std::string& route, RouteHandler handler) {
    server_.Post(pattern, Wrap(route, std::move(handler)));
}

void Router::Put(const std::string& pattern, const std::string& route, RouteHandler handler) {
    server_.Put(pattern, Wrap(route, std::move(handler)));
}

httplib::Server::Handler Router::Wrap(const std::string& route, RouteHandler handler) {
    // The router is gone once the routes are set up; the state lives as long as the server.
    GatewayState& state = state_;
    return [&state, route, handler](const httplib::Request& req, httplib::Response& res) {
        RouteCall call{state, state.faults.For(route)};
        const auto& fault = call.fault;
        if (fault && fault->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        // A fixed status replaces the route, unless it is the status of the n-th instance only.
        if (fault && fault->status != 0 && fault->failNthInstance == 0) {
            SendError(res, fault->status, "Injected fault", "INJECTED_FAULT");
        } else {
            handler(req, res, call);
        }
        if (!fault || res.body.empty()) return;  // streamed bodies applied their faults already
        std::string body = std::move(res.body);
        const std::string contentType = res.get_header_value("Content-Type");
        if (fault->malformedJson && contentType == kJsonContentType) body.resize(body.size() / 2);
        if (!fault->AltersBody()) {
            res.body = std::move(body);
            return;
        }
        const auto size = body.size();
        InstallBody(res, contentType, size, StringSource(std::move(body)), fault);
    };
}

}  // namespace velk::gateway
