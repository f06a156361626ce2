#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velk::test {

// An HTTP (or, given an SSLServer, HTTPS) server on a free 127.0.0.1 port that records every
// POST and answers it with a settable status, after a settable delay. Stopped and joined on
// destruction.
class LoopbackHttpServer {
public:
    struct Request {
        std::string path;
        std::string contentType;
        std::string body;
    };

    explicit LoopbackHttpServer(
        std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {
        server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // Delayed first, so a request is seen only once it is being answered.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(
                    {request.path, request.get_header_value("Content-Type"), request.body});
            }
            response.status = status_.load();
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("loopback server could not bind");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }

    ~LoopbackHttpServer() {
        // stop() only takes effect once the accept loop runs.
        while (!server_->is_running()) std::this_thread::yield();
        server_->stop();
        thread_.join();
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    void SetStatus(int status) { status_.store(status); }
    void SetReplyDelay(std::chrono::milliseconds delay) { delayMs_.store(delay.count()); }
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::atomic<int> status_{200};
    std::atomic<std::chrono::milliseconds::rep> delayMs_{0};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace velk::test
