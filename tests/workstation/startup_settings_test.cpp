/*
 * Checks what happens to stored settings and to the study cache around sign-in. Before sign-in
 * only the old account's secrets are dropped; afterwards ApplySignedInSettings carries the old
 * cache folder over, removes the legacy keys and applies the retention policy to the user's cache.
 * The tests write settings through QSettings, place a small study in the cache and read the result
 * from disk and from the log. The current time is passed in, so that ageing can be tested without
 * waiting.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <nlohmann/json.hpp>

#include <chrono>

#include "StartupEnvironment.h"
#include "app/settings/SettingsKeys.h"
#include "storage/ViewerStorageScope.h"
#include "workstation/startup/StartupSettings.h"

namespace velk {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class StartupSettingsTest : public test::StartupTest {
protected:
    // The base class goes first because it prepares the config folder that the log is written to.
    void SetUp() override {
        StartupTest::SetUp();
        ConfigureLogging(configDir_);
        user_.id = "user-a1";
        user_.organizationId = "org-a";
    }

    // A study directory of the user's scope in the default cache folder.
    fs::path MakeCachedStudy(const std::string& name) const {
        // The path includes the scope built from organisation and user, so the study lies where
        // the policy looks for this user's files.
        const fs::path study =
            home_ / "cache/Brelmont/Velk Desktop Workstation" /
            MakeViewerStorageScope(user_.organizationId, user_.id).toStdString() / name;
        // Exactly 100 bytes, the figure that the policy's log line reports as remainingBytes.
        test::WriteFileText(study / "manifest.json", std::string(100, 'x'));
        return study;
    }

    // Also checks that the message was logged once. It uses EXPECT_EQ because ASSERT_EQ can only
    // be used in functions that return nothing.
    json PolicyLine(const std::string& message) const {
        const auto lines = LogLinesWith(message);
        EXPECT_EQ(lines.size(), 1u) << message;
        return lines.empty() ? json() : json::parse(lines[0]);
    }

    SessionUser user_;
};

TEST_F(StartupSettingsTest, TheLegacyFolderIsCarriedOverAndTheLegacyKeysGo) {
    {
        // The inner block destroys this object before the code under test runs, and QSettings
        // writes pending changes out on destruction.
        QSettings settings;
        settings.setValue(settings::kLegacyCacheDir,
                          QString::fromStdString((home_ / "old").string()));
        settings.setValue(settings::kLegacyUrl, "http://pacs.local:8042");
        settings.setValue(settings::kLegacyUser, "orthanc");
        settings.setValue(settings::kLegacyPass, "s3cret");
    }

    ApplySignedInSettings(user_, std::chrono::system_clock::now());

    // The variable has the same name as the settings namespace. That works because a name in front
    // of :: is looked up among namespaces and types, not variables.
    QSettings settings;
    EXPECT_EQ(settings.value(settings::kCacheDir).toString().toStdString(),
              (home_ / "old").string());
    for (const char* key : {settings::kLegacyCacheDir, settings::kLegacyUrl, settings::kLegacyUser,
                            settings::kLegacyPass})
        EXPECT_FALSE(settings.contains(key)) << key;
}

TEST_F(StartupSettingsTest, AnOldAccountIsDroppedBeforeSignInAndTheFolderKeptForLater) {
    {
        QSettings settings;
        settings.setValue(settings::kLegacyCacheDir, "/data/old");
        settings.setValue(settings::kLegacyPass, "s3cret");
    }

    // The folder key has to survive this step, since it is only carried over to the new key after
    // sign-in.
    DropLegacySecretsBeforeSignIn();

    QSettings settings;
    EXPECT_FALSE(settings.contains(settings::kLegacyPass));
    EXPECT_EQ(settings.value(settings::kLegacyCacheDir).toString(), "/data/old");
}

TEST_F(StartupSettingsTest, TheDefaultPolicyKeepsAFreshStudyAndIsLogged) {
    const fs::path study = MakeCachedStudy("1.2.3");

    ApplySignedInSettings(user_, std::chrono::system_clock::now());

    EXPECT_TRUE(fs::exists(study));
    const json line = PolicyLine("Viewer cache policy applied");
    EXPECT_EQ(line["level"], "info");
    EXPECT_EQ(line["component"], "Storage");
    // With nothing configured the retention is one day, so a study written a moment ago stays and
    // no directory is removed. Numbers are logged as strings.
    EXPECT_EQ(
        line["meta"],
        json({{"remainingBytes", "100"}, {"removedDirectories", "0"}, {"retentionDays", "1"}}));
}

TEST_F(StartupSettingsTest, TheRetentionCountsFromTheGivenTime) {
    const fs::path study = MakeCachedStudy("1.2.3");

    // The study is new on disk, but seen from 49 hours ahead it is well past the default of one
    // day.
    ApplySignedInSettings(user_, std::chrono::system_clock::now() + std::chrono::hours(49));

    EXPECT_FALSE(fs::exists(study));
    EXPECT_EQ(PolicyLine("Viewer cache policy applied")["meta"]["removedDirectories"], "1");
}

TEST_F(StartupSettingsTest, SessionOnlyRetentionEmptiesTheUsersCache) {
    const fs::path study = MakeCachedStudy("1.2.3");
    // Zero days means that nothing is kept beyond the session. The whole folder of the user's
    // scope goes, not just the study in it, which is why the parent is checked below.
    QSettings().setValue(settings::kCacheRetentionDays, 0);

    ApplySignedInSettings(user_, std::chrono::system_clock::now());

    EXPECT_FALSE(fs::exists(study.parent_path()));
    EXPECT_EQ(PolicyLine("Viewer cache policy applied")["meta"]["retentionDays"], "0");
}

struct RefusedSetting {
    const char* name;
    const char* key;
    QVariant value;
    const char* reason;
};

// Inherits the settings fixture and the parameter interface separately, because TestWithParam
// would bring in a second ::testing::Test base.
class RefusedCachePolicy : public StartupSettingsTest,
                           public ::testing::WithParamInterface<RefusedSetting> {};

TEST_P(RefusedCachePolicy, IsAWarningWithTheReasonAndStartUpGoesOn) {
    const fs::path study = MakeCachedStudy("1.2.3");
    QSettings().setValue(GetParam().key, GetParam().value);

    ApplySignedInSettings(user_, std::chrono::system_clock::now());

    // A refused value removes nothing: it is not clamped to a limit and applied. Clamping -1 to 0,
    // for instance, would have emptied the cache.
    EXPECT_TRUE(fs::exists(study));
    const json line = PolicyLine("Viewer cache policy could not be applied");
    EXPECT_EQ(line["level"], "warn");
    EXPECT_EQ(line["component"], "Storage");
    EXPECT_EQ(line["meta"], json({{"reason", GetParam().reason}}));
}

// One value lies above the allowed range and one below it. 366 is a single day more than a year of
// 365.
INSTANTIATE_TEST_SUITE_P(
    Startup, RefusedCachePolicy,
    ::testing::Values(RefusedSetting{"RetentionAboveAYear", settings::kCacheRetentionDays, 366,
                                     "Viewer cache retention is outside the allowed range"},
                      RefusedSetting{"NegativeRetention", settings::kCacheRetentionDays, -1,
                                     "Viewer cache retention is outside the allowed range"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velk
