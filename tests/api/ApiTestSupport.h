/*
 * Gives API tests a client and a scripted cloud server to run it against. A request passes the
 * bearer check where its route has one, then reaches that route's RouteReply, which answers with
 * the status and body set last or with a handler. The test thread changes these replies while
 * server threads read them, hence the locks, and moves the client's clock through an atomic
 * instead of waiting. A test usually calls SignIn first, as the login route is the only one here
 * that works without the token.
 */
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "LoopbackServer.h"
#include "api/VelkApiClient.h"

namespace velk::test {

inline const std::string kToken = "tok-cloud-1";
inline const std::string kUserJson =
    R"({"id":"u-1","email":"dr@clinic.test","name":"Dr Test","role":"admin",)"
    R"("organizationId":"org-1","organizationName":"Clinic One"})";

inline void Reply(httplib::Response& res, int status, const std::string& body,
                  const char* type = "application/json") {
    res.status = status;
    res.set_content(body, type);
}

// On false the 401 reply is already written, so the caller must return without touching res. A
// refused request never reaches Apply, so LastBody keeps the earlier body.
inline bool Authorized(const httplib::Request& req, httplib::Response& res,
                       const std::string& token = kToken) {
    if (req.get_header_value("Authorization") == "Bearer " + token) return true;
    Reply(res, 401, R"({"error":"Authentication required","message":"m","code":"UNAUTHORIZED"})");
    return false;
}

// Replies of one route that a test may change while the server runs.
class RouteReply {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    RouteReply(int status, std::string body) : status_(status), body_(std::move(body)) {}
    void Set(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        // A handler takes precedence in Apply, so it has to go for the new status and body to
        // show.
        handler_ = nullptr;
    }
    void Handle(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    void Apply(const httplib::Request& req, httplib::Response& res) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            lastBody_ = req.body;
            if (!handler_) return Reply(res, status_, body_);
            // Copied and run outside the lock, so a handler may stall, or call Set or LastBody on
            // this same object, without blocking others or locking the mutex twice.
            handler = handler_;
        }
        handler(req, res);
    }

    std::string LastBody() const {
        std::lock_guard lock(mutex_);
        return lastBody_;
    }

private:
    mutable std::mutex mutex_;
    std::string lastBody_;
    int status_;
    std::string body_;
    Handler handler_;
};

// A cloud gateway on loopback with the sign-in routes, and a client pointed at it.
class CloudTest : public ::testing::Test {
public:
    CloudTest()
        : login(200, R"({"token":")" + kToken + R"(","user":)" + kUserJson + "}"),
          me(200, R"({"user":)" + kUserJson + "}"),
          studies(200, R"({"studies":[{"id":"s-1","orthancId":"orth-1",)"
                       R"("studyInstanceUID":"1.2.3","patient":{"fullName":"Doe^Jane"}}]})"),
          audit(200, "{}") {
        cloud.http().Post(
            "/api/auth/login",
            [this](const httplib::Request& req, httplib::Response& res) { login.Apply(req, res); });
        cloud.http().Get("/api/auth/me",
                         [this](const httplib::Request& req, httplib::Response& res) {
                             if (Authorized(req, res)) me.Apply(req, res);
                         });
        cloud.http().Get("/apps/pacs/api/studies",
                         [this](const httplib::Request& req, httplib::Response& res) {
                             if (Authorized(req, res)) studies.Apply(req, res);
                         });
        cloud.http().Post("/apps/pacs/api/viewer-audit",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              if (Authorized(req, res)) audit.Apply(req, res);
                          });
    }

    ApiClientConfig Config() const {
        ApiClientConfig config;
        config.baseUrl = QString::fromStdString(cloud.Url());
        config.requestTimeoutMs = 1000;
        config.downloadTimeoutMs = 1000;
        return config;
    }

    // Built on first use, so a test that needs another configuration calls MakeClient before
    // anything else asks for the client.
    VelkApiClient& Client() {
        if (!client_)
            client_ = std::make_unique<VelkApiClient>(Config(), [this] { return now.load(); });
        return *client_;
    }
    // Destroys any earlier client with its session, so references obtained from Client() must not
    // be used after it.
    void MakeClient(const ApiClientConfig& config) {
        client_ = std::make_unique<VelkApiClient>(config, [this] { return now.load(); });
    }

    // ASSERT_TRUE returns from SignIn only; the calling test carries on with the failure recorded.
    void SignIn() {
        const LoginOutcome outcome = Client().Login("dr@clinic.test", "secret");
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    }

    RouteReply login;
    RouteReply me;
    RouteReply studies;
    RouteReply audit;
    // Seconds, read by the client through its clock callback, so adding 30 lets half a minute pass
    // at once.
    std::atomic<std::int64_t> now{1700000000};
    LoopbackServer cloud;  // declared late so that it stops before the replies it serves go

private:
    // Declared last and so destroyed first, while the server and the clock it uses still exist.
    std::unique_ptr<VelkApiClient> client_;
};

// The message and status of the VelkApiError that `call` throws.
inline std::pair<int, std::string> ApiFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const VelkApiError& e) {
        return {e.Status(), e.what()};
    } catch (const std::exception& e) {
        // Neither -1 nor -2 is an HTTP status, so a comparison with an expected pair fails and
        // shows what happened instead.
        return {-1, std::string("other exception: ") + e.what()};
    }
    return {-2, "no exception"};
}

}  // namespace velk::test
