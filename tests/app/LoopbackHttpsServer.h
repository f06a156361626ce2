#pragma once

#include <httplib.h>

#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace velk::test {

// An https server on 127.0.0.1 with a free port, served from its own thread. Handlers are added
// through server() before Start(); handlers that wait poll stopping() so that the destructor
// can end them.
class LoopbackHttpsServer {
public:
    LoopbackHttpsServer(const std::filesystem::path& cert, const std::filesystem::path& key)
        : server_(cert.c_str(), key.c_str()) {
        if (!server_.is_valid()) throw std::runtime_error("TLS server setup failed");
    }
    ~LoopbackHttpsServer() {
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    httplib::SSLServer& server() { return server_; }
    bool stopping() const { return stopping_; }

    void Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("bind failed");
        // Already listening: connections queue until the thread accepts them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    QUrl Url(const QString& path, const QString& host = QStringLiteral("localhost")) const {
        return QUrl(QStringLiteral("https://%1:%2%3").arg(host).arg(port_).arg(path));
    }

    // Sleeps in short steps until the server stops or the time is up.
    void Pause(std::chrono::milliseconds total) const {
        const auto end = std::chrono::steady_clock::now() + total;
        while (!stopping_ && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    httplib::SSLServer server_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
};

}  // namespace velk::test
