/*
 * Builds folders in a temporary directory, runs the purge of session workspaces over it and checks
 * on disk what is left. The fixture's helper makes a folder with content and sets its age, and
 * each test then adds the one circumstance that should decide its fate: name, age, a held lock, a
 * link or another owner. The last two tests bring in PrivateSessionFolder, whose folders the purge
 * has to leave alone while they are in use. Setting the age has to be the last step before a
 * purge, because adding an entry to a folder makes it new again.
 */
#include "core/ExclusiveLockFile.h"
#include "testsupport/TempDir.h"
#include "workstation/startup/PrivateSessionFolder.h"
#include "workstation/startup/PurgeStaleSessionWorkspaces.h"
#include "workstation/startup/SessionWorkspaceNames.h"

#include <gtest/gtest.h>

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace velk {
namespace {

namespace fs = std::filesystem;

// Sets a path's last modification to that many seconds ago, without following a link.
void AgeBy(const fs::path& path, long seconds) {
    // Entry 0 is the access time, which UTIME_OMIT leaves as it is; its tv_sec is then ignored and
    // need not be set. Entry 1 is the modification time.
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ::time(nullptr) - seconds;
    times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

constexpr long kHour = 60 * 60;
// The tests expect a folder of this age to go and one of kHour to stay, so the purge's age limit
// has to lie between the two.
constexpr long kTwoDays = 2 * 24 * kHour;

class PurgeStaleSessionWorkspacesTest : public ::testing::Test {
protected:
    // A folder in the temporary directory with a file in it, last modified `age` seconds ago.
    fs::path Folder(const std::string& name, long age) {
        const fs::path folder = temp_ / name;
        fs::create_directories(folder / "dicom");
        test::WriteFileText(folder / "dicom" / "1.dcm", "DICM");
        // Creating "dicom" updates the folder's modification time, so the age is set after the
        // content is written.
        AgeBy(folder, age);
        return folder;
    }
    static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

    test::TempDir temp_;
};

TEST_F(PurgeStaleSessionWorkspacesTest, OnlyOwnOldUnlockedFoldersOfTheExactPrefixGo) {
    struct Case {
        const char* name;
        long age;
        bool removed;
    };
    // The bare prefix with nothing after it still counts as a match, while a difference in letter
    // case alone does not.
    const Case cases[] = {
        {"velk-viewer-session-a1B2c3", kTwoDays, true},
        {"velk-viewer-session-", kTwoDays, true},
        {"velk-viewer-session-d4e5f6", kHour, false},
        {"Velk-Viewer-Session-g7h8i9", kTwoDays, false},
        {"velk-viewer-other-j1k2l3", kTwoDays, false},
    };
    // All folders exist before the single purge, so one that must stay is also tested beside ones
    // that go.
    for (const Case& c : cases) Folder(c.name, c.age);
    PurgeStaleSessionWorkspaces(temp_.path());
    for (const Case& c : cases) EXPECT_EQ(fs::exists(temp_ / c.name), !c.removed) << c.name;
}

TEST_F(PurgeStaleSessionWorkspacesTest, ARunningInstancesFolderStaysHoweverOld) {
    const fs::path live = Folder("velk-viewer-session-LIVE01", kTwoDays);
    ExclusiveLockFile held(live / kSessionWorkspaceLockName,
                           ExclusiveLockFile::Open::CreateIfMissing);
    ASSERT_TRUE(held.held());
    // Creating the lock file made the folder new again. Without this second ageing it would stay
    // for its age and the test would prove nothing about the lock.
    AgeBy(live, kTwoDays);
    const fs::path ended = Folder("velk-viewer-session-ENDED1", kTwoDays);
    // A lock file that nobody holds gives no protection: the lock counts, not the file's presence.
    test::WriteFileText(ended / kSessionWorkspaceLockName, "");
    AgeBy(ended, kTwoDays);

    PurgeStaleSessionWorkspaces(temp_.path());
    EXPECT_TRUE(fs::exists(live / "dicom" / "1.dcm"));
    EXPECT_FALSE(fs::exists(ended));
}

TEST_F(PurgeStaleSessionWorkspacesTest, ALinkIsNeitherFollowedNorRemoved) {
    test::TempDir elsewhere;
    const fs::path target = elsewhere / "velk-viewer-session-TARGET";
    fs::create_directories(target);
    test::WriteFileText(target / "keep.txt", "keep");
    AgeBy(target, kTwoDays);
    const fs::path link = temp_ / "velk-viewer-session-LINK01";
    fs::create_directory_symlink(target, link);
    // The link itself matches in name and age, since AgeBy does not follow it. Being a link is
    // therefore what has to save it.
    AgeBy(link, kTwoDays);

    PurgeStaleSessionWorkspaces(temp_.path());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target / "keep.txt"));
}

TEST_F(PurgeStaleSessionWorkspacesTest, AnotherUsersFolderStays) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path foreign = Folder("velk-viewer-session-OTHER1", kTwoDays);
    // Changing the owner leaves the modification time alone, so the folder is still two days old
    // for the purge.
    ASSERT_EQ(::lchown(foreign.c_str(), 65534, 65534), 0);
    PurgeStaleSessionWorkspaces(temp_.path());
    EXPECT_TRUE(fs::exists(foreign / "dicom" / "1.dcm"));
}

TEST_F(PurgeStaleSessionWorkspacesTest, AMissingTemporaryDirectoryIsNoError) {
    EXPECT_NO_THROW(PurgeStaleSessionWorkspaces(temp_ / "absent"));
}

TEST_F(PurgeStaleSessionWorkspacesTest, AWindowsOwnFolderSurvivesAnotherStartAndGoesWithIt) {
    // The optional lets the test end the folder's life at a chosen point with reset().
    std::optional<PrivateSessionFolder> folder(std::in_place, Q(temp_.path()));
    const fs::path path = folder->path().toStdString();
    EXPECT_EQ(path.parent_path(), temp_.path());
    EXPECT_TRUE(path.filename().string().starts_with(kSessionWorkspacePrefix));
    EXPECT_EQ(path.filename().string().size(), std::string(kSessionWorkspacePrefix).size() + 6);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    test::WriteFileText(path / "report.docx", "copy");
    // Aged after the report is written, so that the folder's age would allow its removal and only
    // its being in use keeps it.
    AgeBy(path, kTwoDays);

    PurgeStaleSessionWorkspaces(temp_.path());
    EXPECT_TRUE(fs::exists(path / "report.docx"));
    folder.reset();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(PurgeStaleSessionWorkspacesTest, AFolderThatCannotBeMadeThrowsTheWindowsText) {
    try {
        // The parent folder is missing too, and the constructor is expected to throw rather than
        // create the whole path.
        PrivateSessionFolder folder(Q(temp_ / "absent" / "deeper"));
        FAIL() << "made a folder in a missing directory";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to create the private viewer session cache");
    }
}

}  // namespace
}  // namespace velk
