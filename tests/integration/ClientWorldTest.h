#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApiTestSupport.h"
#include "api/VelkApiClient.h"
#include "harness/LogFiles.h"
#include "harness/SharedWorldTest.h"

namespace velk::test {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A suite's shared world and fresh clients for each test, pointed at the cloud gateway, with a
// clock the test moves by hand. Faults are cleared after every test.
class ClientWorldTest : public SharedWorldTest {
protected:
    void TearDown() override {
        if (IsSkipped()) return;
        World().SetCloudFaults(nlohmann::json::array());
        World().SetNodeFaults(nlohmann::json::array());
    }

    ApiClientConfig Config() const {
        ApiClientConfig config;
        config.baseUrl = Q(World().CloudUrl());
        config.requestTimeoutMs = 5000;
        config.downloadTimeoutMs = 10000;
        return config;
    }

    VelkApiClient& NewClient(const ApiClientConfig& config) {
        clients_.push_back(std::make_unique<VelkApiClient>(config, [this] { return now_.load(); }));
        return *clients_.back();
    }

    // A client signed in as `account`; fails the test when the sign-in does.
    VelkApiClient& SignedIn(const Account& account, const ApiClientConfig& config) {
        VelkApiClient& client = NewClient(config);
        const LoginOutcome outcome = client.Login(Q(account.email), Q(account.password));
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        return client;
    }
    VelkApiClient& SignedIn(const Account& account) { return SignedIn(account, Config()); }

    // The gateway's request log once it shows `line` (or after five seconds).
    static std::string RequestLog(GatewayProcess& gateway, const std::string& line = {}) {
        return ReadFileTextOnceItHolds(gateway.DataDir() / "requests.jsonl", line,
                                       std::chrono::seconds(line.empty() ? 0 : 5));
    }

    static std::string OrthancFile(const std::string& instanceId) {
        return HttpGet(World().OrthancUrl(), "/instances/" + instanceId + "/file").body;
    }

    std::atomic<std::int64_t> now_{1700000000};

private:
    std::vector<std::unique_ptr<VelkApiClient>> clients_;  // each lives until the test ends
};

}  // namespace velk::test
