/*
 * Writes old and new keys to an INI file, runs one of the clean-up functions and reopens the file
 * to see what is left. The full migration copies the old cache folder if no new one is set and
 * then removes the legacy keys. The other two functions only remove: one the stored account, the
 * other the whole legacy set. Steps share nothing but the file.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <memory>

#include "app/settings/LegacySettingsMigration.h"
#include "app/settings/SettingsKeys.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

// Each step opens its own settings object on a real INI file, as the program does.
class SettingsMigrationTest : public ::testing::Test {
protected:
    // A QSettings writes its pending changes when it is destroyed, so each step has to let its
    // object go before the next one reads.
    std::unique_ptr<QSettings> Open() const {
        return std::make_unique<QSettings>(QString::fromStdString(file_.string()),
                                           QSettings::IniFormat);
    }
    void Store(std::initializer_list<std::pair<const char*, QString>> values) const {
        auto settings = Open();
        for (const auto& [key, value] : values) settings->setValue(key, value);
    }
    // The raw text shows a value left anywhere in the file, even under a key that the tests do not
    // ask for.
    std::string FileText() const { return test::ReadFileText(file_); }

    test::TempDir dir_;
    std::filesystem::path file_ = dir_ / "Velk Desktop Workstation.ini";
};

void ExpectNoLegacyKeys(const QSettings& settings) {
    for (const char* key : {settings::kLegacyUrl, settings::kLegacyUser, settings::kLegacyPass,
                            settings::kLegacyCacheDir}) {
        EXPECT_FALSE(settings.contains(key)) << key;
    }
}

TEST_F(SettingsMigrationTest, CarriesTheOldCacheFolderOverAndRemovesEveryLegacyKey) {
    Store({{settings::kLegacyCacheDir, "/data/old cache"},
           {settings::kLegacyUrl, "http://pacs.local:8042"},
           {settings::kLegacyUser, "orthanc"},
           {settings::kLegacyPass, "s3cret"}});

    // The temporary lives until the end of this statement and then saves, so the file is up to
    // date when it is opened again below.
    MigrateLegacySettings(*Open());

    const auto settings = Open();
    EXPECT_EQ(settings->value(settings::kCacheDir).toString(), "/data/old cache");
    ExpectNoLegacyKeys(*settings);
    // A missing key is not enough for the account: its name and password must be gone from the
    // bytes on disk as well.
    EXPECT_EQ(FileText().find("orthanc"), std::string::npos) << FileText();
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos) << FileText();
}

TEST_F(SettingsMigrationTest, NeverOverwritesAChosenCacheFolder) {
    Store({{settings::kCacheDir, "/data/chosen"}, {settings::kLegacyCacheDir, "/data/old"}});

    MigrateLegacySettings(*Open());

    const auto settings = Open();
    EXPECT_EQ(settings->value(settings::kCacheDir).toString(), "/data/chosen");
    ExpectNoLegacyKeys(*settings);
}

TEST_F(SettingsMigrationTest, ABlankCacheFolderCountsAsAbsent) {
    for (const QString& blank : {QString(), QString("   "), QString("\t")}) {
        // The file is shared by the passes: the previous one left "/data/old" under the new key
        // and removed the old key, so both are written again.
        Store({{settings::kCacheDir, blank}, {settings::kLegacyCacheDir, "/data/old"}});

        MigrateLegacySettings(*Open());

        const auto settings = Open();
        EXPECT_EQ(settings->value(settings::kCacheDir).toString(), "/data/old")
            << "stored: '" << blank.toStdString() << "'";
        ExpectNoLegacyKeys(*settings);
    }
}

TEST_F(SettingsMigrationTest, LeavesEveryOtherKeyAndAFreshStoreAsTheyAre) {
    const QString organizationKey = settings::LocalNodeKey("org-1", settings::kClinicId);
    // The retention key is spelled out here and read through its constant below, which pins the
    // stored name. The text "7" must still read as a number.
    Store({{settings::kLastEmail, "dr@clinic.example"}, {"viewer/cacheRetentionDays", "7"}});
    // Set apart from the others because Store takes plain C strings as keys and this one is a
    // QString.
    Open()->setValue(organizationKey, "clinic-9");

    MigrateLegacySettings(*Open());

    const auto settings = Open();
    EXPECT_EQ(settings->value(settings::kLastEmail).toString(), "dr@clinic.example");
    EXPECT_EQ(settings->value(settings::kCacheRetentionDays).toInt(), 7);
    EXPECT_EQ(settings->value(organizationKey).toString(), "clinic-9");
    // With no old folder to carry over, migration must not create an empty entry.
    EXPECT_FALSE(settings->contains(settings::kCacheDir));
    ExpectNoLegacyKeys(*settings);
}

TEST_F(SettingsMigrationTest, TheStoredAccountCanBeDroppedBeforeAnythingElse) {
    Store({{settings::kLegacyCacheDir, "/data/old"},
           {settings::kLegacyUrl, "http://pacs.local:8042"},
           {settings::kLegacyUser, "orthanc"},
           {settings::kLegacyPass, "s3cret"}});

    // Removes user and password but leaves the old URL and cache folder, so that the migration run
    // afterwards can still copy the folder.
    RemoveLegacySecretSettings(*Open());

    const auto settings = Open();
    EXPECT_FALSE(settings->contains(settings::kLegacyUser));
    EXPECT_FALSE(settings->contains(settings::kLegacyPass));
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos) << FileText();
    // The later migration still finds the cache folder to carry over.
    EXPECT_EQ(settings->value(settings::kLegacyCacheDir).toString(), "/data/old");
    EXPECT_EQ(settings->value(settings::kLegacyUrl).toString(), "http://pacs.local:8042");

    MigrateLegacySettings(*Open());
    EXPECT_EQ(Open()->value(settings::kCacheDir).toString(), "/data/old");
    ExpectNoLegacyKeys(*Open());
}

TEST_F(SettingsMigrationTest, TheSaveStepRemovesTheLegacyKeysWithoutCopying) {
    Store({{settings::kLegacyCacheDir, "/data/old"}, {settings::kLegacyPass, "s3cret"}});

    RemoveLegacySettings(*Open());

    const auto settings = Open();
    // The old folder is dropped, not carried over; this is what sets the function apart from the
    // migration.
    EXPECT_FALSE(settings->contains(settings::kCacheDir));
    ExpectNoLegacyKeys(*settings);
}

}  // namespace
}  // namespace velk
