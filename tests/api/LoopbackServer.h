#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/gateway/ListenQueue.h"

namespace velk::test {

// A real HTTP server on 127.0.0.1 and a free port, for driving the client over loopback.
// Every request is recorded as received (method, raw target, headers).
class LoopbackServer {
public:
    struct Recorded {
        std::string method;
        std::string target;
        std::multimap<std::string, std::string, httplib::detail::ci> headers;
        std::string Header(const std::string& name) const {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    // With a certificate and key the server speaks TLS.
    explicit LoopbackServer(const std::string& certPath = {}, const std::string& keyPath = {})
        : owned_(certPath.empty()
                     ? std::make_unique<httplib::Server>()
                     : std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())),
          server_(*owned_) {
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_.set_pre_routing_handler([this](const httplib::Request& request,
                                               httplib::Response&) {
            std::lock_guard lock(mutex_);
            recorded_.push_back(
                {request.method, request.target, {request.headers.begin(), request.headers.end()}});
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        gateway::DeepenListenQueue(server_);  // parallel downloads connect in bursts
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the accept loop runs would be lost and the join would hang.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& http() { return server_; }
    int port() const { return port_; }
    std::string Url() const {
        return std::string(dynamic_cast<httplib::SSLServer*>(owned_.get()) ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(port_);
    }

    std::vector<Recorded> Requests() const {
        std::lock_guard lock(mutex_);
        return recorded_;
    }
    std::size_t CountTargetsStartingWith(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        std::size_t count = 0;
        for (const auto& r : recorded_) count += r.target.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    // Holds a handler (a stalled reply) until the server stops or the limit passes.
    void Stall(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!stopping_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    std::unique_ptr<httplib::Server> owned_;
    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Recorded> recorded_;
};

}  // namespace velk::test
