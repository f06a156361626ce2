/*
 * Checks how the API base URL is chosen and how a client is made from it. A table of cases covers
 * the order of precedence: a base in the launch link, then the environment's value, then the
 * built-in service root. The remaining tests read the environment variable and create clients from
 * accepted and refused URLs.
 */
#include <gtest/gtest.h>

#include "app/launch/LaunchRequest.h"
#include "workstation/startup/StartupApiClient.h"

namespace velk {
namespace {

struct BaseUrlCase {
    const char* name;
    // An empty optional means no launch link at all; a link with an empty base is a separate case,
    // and both fall through to the environment.
    std::optional<LaunchRequest> launch;
    QString environment;
    QString expected;
};

class ApiBaseChoice : public ::testing::TestWithParam<BaseUrlCase> {};

TEST_P(ApiBaseChoice, FollowsLinkThenEnvironmentThenServiceRoot) {
    EXPECT_EQ(ChooseApiBaseUrl(GetParam().launch, GetParam().environment), GetParam().expected);
}

// The case name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Startup, ApiBaseChoice,
    ::testing::Values(
        BaseUrlCase{"NothingGivesTheServiceRoot", std::nullopt, "", "https://api.velk.cloud"},
        BaseUrlCase{"TheEnvironmentOverridesTheRoot", std::nullopt, "http://127.0.0.1:8080",
                    "http://127.0.0.1:8080"},
        BaseUrlCase{"ALinkBaseOverridesTheEnvironment",
                    LaunchRequest{"1.2.3", "https://eu.velk.cloud"}, "http://127.0.0.1:8080",
                    "https://eu.velk.cloud"},
        BaseUrlCase{"ALinkWithoutBaseLeavesTheEnvironment", LaunchRequest{"1.2.3", ""},
                    "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        BaseUrlCase{"ALinkWithoutBaseLeavesTheRoot", LaunchRequest{"1.2.3", ""}, "",
                    "https://api.velk.cloud"}),
    [](const auto& info) { return info.param.name; });

TEST(StartupApiClient, TheEnvironmentVariableIsRead) {
    qputenv("VELK_API_BASE_URL", "http://localhost:9");
    EXPECT_EQ(ApiBaseUrlFromEnvironment(), "http://localhost:9");
    // Removed again so that later tests in this process do not see the value; an unset variable
    // reads as an empty string.
    qunsetenv("VELK_API_BASE_URL");
    EXPECT_EQ(ApiBaseUrlFromEnvironment(), "");
}

TEST(StartupApiClient, AnAcceptedBaseGivesTheSharedClient) {
    // Both trailing slashes are dropped from the base that the client reports.
    const ApiClientCreation created = CreateApiClient("http://127.0.0.1:8080//");
    ASSERT_TRUE(created.client);
    EXPECT_EQ(created.client->BaseUrl(), "http://127.0.0.1:8080");
    EXPECT_TRUE(created.refusal.isEmpty());
}

TEST(StartupApiClient, ARefusedBaseGivesTheClientsReason) {
    for (const QString base : {"http://api.example.org", "", "not a url", "ftp://localhost"}) {
        const ApiClientCreation created = CreateApiClient(base);
        EXPECT_FALSE(created.client) << base.toStdString();
        EXPECT_EQ(created.refusal,
                  "Velk API URL must use HTTPS (HTTP is allowed only for loopback development)")
            << base.toStdString();
    }
}

}  // namespace
}  // namespace velk
