#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "harness/HttpCalls.h"
#include "harness/IntegrationWorld.h"

namespace velk::test {

// A test fixture whose suite shares one IntegrationWorld (started once, stopped after the last
// test of the suite); each test skips outside a private network namespace.
class SharedWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (PrivateNetworkSkipReason().empty()) world_ = std::make_unique<IntegrationWorld>();
    }
    static void TearDownTestSuite() { world_.reset(); }
    void SetUp() override { VELK_REQUIRE_PRIVATE_NETWORK(); }

    static IntegrationWorld& World() { return *world_; }

private:
    inline static std::unique_ptr<IntegrationWorld> world_;
};

// The gateway's error shape: {error, message, code}, the same fixed text in the first two.
inline void ExpectError(const HttpReply& reply, int status, const std::string& text,
                        const std::string& code) {
    EXPECT_EQ(reply.status, status) << reply.body;
    const nlohmann::json body = reply.Json();
    EXPECT_EQ(body.value("error", ""), text) << reply.body;
    EXPECT_EQ(body.value("message", ""), text);
    EXPECT_EQ(body.value("code", ""), code);
}

}  // namespace velk::test
