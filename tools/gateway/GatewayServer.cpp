/*
 * Sets up the HTTP server and ties it to the shared GatewayState. The constructor installs limits,
 * logging and error replies, then registers the routes of the configured mode; Run binds,
 * announces the port and blocks while serving. Timing and streamed byte counts travel from the
 * start of a request to its log entry in per-thread variables, which relies on httplib running a
 * request's handlers on one worker thread.
 */
#include "tools/gateway/GatewayServer.h"

#include <chrono>
#include <iostream>

#include "tools/gateway/ApiReply.h"
#include "tools/gateway/AuthRoutes.h"
#include "tools/gateway/ListenQueue.h"
#include "tools/gateway/LocalNodeRoutes.h"
#include "tools/gateway/ReplyBody.h"
#include "tools/gateway/RequestAuth.h"
#include "tools/gateway/Router.h"
#include "tools/gateway/StudyListRoutes.h"
#include "tools/gateway/ViewerProxyRoutes.h"
#include "tools/gateway/WordRoutes.h"

namespace velk::gateway {

namespace {

constexpr std::size_t kMaxRequestBody = 32 * 1024 * 1024;

// Each worker thread has its own start time, so concurrent requests do not overwrite one
// another's.
std::chrono::steady_clock::time_point& RequestStartOfThisThread() {
    thread_local std::chrono::steady_clock::time_point start;
    return start;
}

std::string TextOfStatus(int status) {
    switch (status) {
        case 400:
            return "Bad request";
        case 404:
            return "Not found";
        case 405:
            return "Method not allowed";
        case 413:
            return "Request body too large";
        case 414:
            return "Request URI too long";
        default:
            return "Request failed";
    }
}

}  // namespace

GatewayServer::GatewayServer(GatewayConfig config)
    : state_(std::make_unique<GatewayState>(std::move(config))) {
    const int threads = state_->config.threads;
    // httplib takes ownership of the pool returned here. Each connection being served holds a
    // worker, so the thread count bounds how many are served at once.
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.set_payload_max_length(kMaxRequestBody);
    server_.set_read_timeout(30, 0);
    server_.set_write_timeout(300, 0);
    server_.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        RequestStartOfThisThread() = std::chrono::steady_clock::now();
        // Workers are reused, so without this reset the log would add the previous request's
        // streamed bytes to this one's. Returning Unhandled lets normal routing continue.
        StreamedBytesOfThisThread() = 0;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The path as received (still percent-encoded); headers, and with them tokens, never.
    server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        const auto elapsed = std::chrono::steady_clock::now() - RequestStartOfThisThread();
        state_->requestLog.Append(
            {{"ts", UtcTimestamp()},
             {"method", req.method},
             {"path", req.target},
             {"status", res.status},
             {"bytes", res.body.size() + StreamedBytesOfThisThread()},
             {"durationMs",
              std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()}});
    });
    // Fills in replies that httplib rejects by itself, such as an unknown path or a body over
    // kMaxRequestBody. Errors already written by a route keep their own text.
    server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Only replies that have nothing to say yet: a streamed body has a Content-Type already.
        if (res.body.empty() && !res.has_header("Content-Type"))
            SendError(res, res.status, TextOfStatus(res.status), "HTTP_ERROR");
    });
    // Catches what escapes a route; the client gets a fixed text and none of the exception's
    // details.
    server_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            SendError(res, 500, "Internal gateway error", "INTERNAL");
        });
    RegisterRoutes();
}

void GatewayServer::RegisterRoutes() {
    // The router lives only until this method returns, so handlers registered through it must not
    // keep a reference to it.
    Router router(server_, *state_);
    if (state_->config.mode == GatewayMode::Cloud) {
        RegisterAuthRoutes(router);
        RegisterStudyListRoutes(router);
        RegisterLocalNodeRoutes(router);
        RegisterWordRoutes(router);
        // Both modes register the same viewer proxy, with a different path prefix and a different
        // credential check.
        RegisterViewerProxyRoutes(router, "/apps/pacs/api/viewer-proxy/", RequireSession);
    } else {
        RegisterNodeRoutes(router);
        RegisterViewerProxyRoutes(router, "/api/local-node/desktop/viewer-proxy/",
                                  RequireNodeToken);
    }
    if (state_->config.faultControl) RegisterControlRoute();
}

// Exists only when the configuration enables it: tests swap the fault set without a restart.
void GatewayServer::RegisterControlRoute() {
    server_.Post("/_control/faults", [this](const httplib::Request& req, httplib::Response& res) {
        // Unparsable text gives a discarded value, which is not an array, so Replace throws and
        // the reply is the same as for a bad list.
        const auto faults = nlohmann::json::parse(req.body, nullptr, false);
        try {
            state_->faults.Replace(faults);
        } catch (const std::exception&) {
            SendBadRequest(res, "Malformed fault list");
            return;
        }
        // Counts the entries sent, not the routes affected: two entries for "login" report 2
        // although only the last applies.
        SendJson(res, 200, {{"faults", faults.size()}});
    });
}

bool GatewayServer::Run() {
    const std::string& address = state_->config.listenAddress;
    if (state_->config.port == 0) {
        // Port 0 asks the system for a free port. Port() returns 0 until binding has succeeded.
        port_ = server_.bind_to_any_port(address);
        if (port_ <= 0) return false;
    } else {
        if (!server_.bind_to_port(address, state_->config.port)) return false;
        port_ = state_->config.port;
    }
    if (!DeepenListenQueue(server_)) return false;
    // Printed only after binding, with the actual port, and flushed by endl, so a parent process
    // reading a pipe can wait for this line and then connect.
    std::cout << "velk-gateway listening on " << address << ":" << port_ << std::endl;
    return server_.listen_after_bind();
}

}  // namespace velk::gateway
