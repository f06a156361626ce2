/*
 * Checks what the settings readers return from an empty store, from blank entries and from stored
 * limits, and how keys are formed per organization. Each test has a temporary folder holding both
 * its INI file and its cache home, so the user's own settings play no part.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>

#include "app/settings/SettingsKeys.h"
#include "app/settings/ViewerCacheSettings.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

class SettingsDefaultsTest : public ::testing::Test {
protected:
    // QStandardPaths takes the cache location from this variable on Linux, so it is set before a
    // test asks for the default folder.
    void SetUp() override { setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    // Declared before the settings because their path is built from it. It is also destroyed after
    // them, so QSettings can still write pending changes into an existing folder.
    test::TempDir dir_;
    QSettings settings_{QString::fromStdString((dir_ / "settings.ini").string()),
                        QSettings::IniFormat};
};

TEST_F(SettingsDefaultsTest, AFreshUserGetsTheDefaults) {
    const QString cacheLocation = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Only the start is compared, since Qt may append organization and application names.
    EXPECT_TRUE(cacheLocation.startsWith(QString::fromStdString((dir_ / "cache").string())));
    EXPECT_EQ(ReadViewerCacheDir(settings_), cacheLocation);
    EXPECT_EQ(ReadViewerCacheRetentionDays(settings_), 1);
    // 10 GiB: 10 times 1073741824 bytes.
    EXPECT_EQ(ReadViewerCacheQuotaBytes(settings_), 10737418240ULL);
    EXPECT_EQ(settings_
                  .value(settings::LocalNodeKey("org-1", settings::kSourcePreference),
                         settings::kSourcePreferenceDefault)
                  .toInt(),
              0);
    EXPECT_TRUE(
        settings_.value(settings::LocalNodeKey("org-1", settings::kClinicId)).toString().isEmpty());
    EXPECT_TRUE(settings_.value(settings::kLastEmail).toString().isEmpty());
}

TEST_F(SettingsDefaultsTest, ABlankCacheFolderReadsAsTheDefault) {
    for (const QString& blank : {QString(), QString("  ")}) {
        settings_.setValue(settings::kCacheDir, blank);
        EXPECT_EQ(ReadViewerCacheDir(settings_), ViewerCacheDirDefault());
        EXPECT_FALSE(IsViewerCacheDirChosen(settings_));
    }
    // Blanks matter only for deciding whether a folder was chosen; a chosen path is returned
    // untrimmed, with its leading blank.
    settings_.setValue(settings::kCacheDir, " /data/cache");
    EXPECT_TRUE(IsViewerCacheDirChosen(settings_));
    EXPECT_EQ(ReadViewerCacheDir(settings_), " /data/cache");
}

TEST_F(SettingsDefaultsTest, StoredCacheLimitsAreReadAsStored) {
    // Nothing is clamped: a negative or a large number of days comes back unchanged. The quota is
    // stored in GiB but read in bytes, so 3 becomes 3221225472.
    settings_.setValue(settings::kCacheRetentionDays, -3);
    settings_.setValue(settings::kCacheMaxGiB, 3);
    EXPECT_EQ(ReadViewerCacheRetentionDays(settings_), -3);
    EXPECT_EQ(ReadViewerCacheQuotaBytes(settings_), 3ULL * 1073741824ULL);

    settings_.setValue(settings::kCacheRetentionDays, 400);
    EXPECT_EQ(ReadViewerCacheRetentionDays(settings_), 400);
}

TEST_F(SettingsDefaultsTest, LocalNodeKeysAreKeptPerOrganization) {
    EXPECT_EQ(settings::LocalNodeKey("org-a", settings::kSourcePreference),
              "viewer/localNode/org-a/sourcePreference");
    EXPECT_EQ(settings::LocalNodeKey("org-b", settings::kClinicId),
              "viewer/localNode/org-b/clinicId");

    // The two values differ, so organizations sharing one entry would be noticed.
    settings_.setValue(settings::LocalNodeKey("org-a", settings::kSourcePreference), 2);
    settings_.setValue(settings::LocalNodeKey("org-b", settings::kSourcePreference), 1);
    EXPECT_EQ(settings_.value(settings::LocalNodeKey("org-a", settings::kSourcePreference)).toInt(),
              2);
    EXPECT_EQ(settings_.value(settings::LocalNodeKey("org-b", settings::kSourcePreference)).toInt(),
              1);
}

}  // namespace
}  // namespace velk
