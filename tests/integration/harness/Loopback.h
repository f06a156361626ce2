#pragma once

#include <chrono>
#include <string>

namespace velk::test {

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

// True once http://127.0.0.1:<port><path> answers with any status, false after the time-out.
bool WaitForHttp(int port, const std::string& path, std::chrono::milliseconds timeout);

// Skip message when the tests do not run inside their private network namespace; empty otherwise.
std::string PrivateNetworkSkipReason();

}  // namespace velk::test

// Put first in every integration test: servers must never bind outside a private namespace.
#define VELK_REQUIRE_PRIVATE_NETWORK()                                               \
    do {                                                                             \
        const std::string velkSkipReason = ::velk::test::PrivateNetworkSkipReason(); \
        if (!velkSkipReason.empty()) GTEST_SKIP() << velkSkipReason;                 \
    } while (false)
