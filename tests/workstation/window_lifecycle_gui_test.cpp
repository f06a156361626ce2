/*
 * Checks what a main window does to its folders, the audit trail and the sign-in as it starts,
 * closes, signs out or comes up after a crash. The fixture's window_ is the running session, and
 * AnotherWindow builds a second one beside it with the same client and settings location, in place
 * of a later start. Both use the same temporary directory, so a test can lay out files first and
 * then see what the second constructor purges or keeps.
 */
#include "WindowTestSupport.h"

#include "core/ExclusiveLockFile.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/ToolRail.h"
#include "workstation/startup/SessionWorkspaceNames.h"

#include <QAction>

#include <fcntl.h>
#include <sys/stat.h>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

class LifecycleTest : public WindowTest {
protected:
    static fs::path TemporaryDirectory() {
        return QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString();
    }
    // The private session folders in the temporary directory.
    static std::vector<fs::path> SessionFolders() {
        std::vector<fs::path> folders;
        // The iterator gives no fixed order, so front() of the result is meaningful only when a
        // single folder is found.
        for (const auto& entry : fs::directory_iterator(TemporaryDirectory())) {
            if (entry.path().filename().string().starts_with(kSessionWorkspacePrefix)) {
                folders.push_back(entry.path());
            }
        }
        return folders;
    }
    static void AgeByTwoDays(const fs::path& path) {
        timespec times[2];
        // Leaves the access time as it is, and tv_sec of this entry is ignored. Only the
        // modification time moves back, by 172800 seconds.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = ::time(nullptr) - 2 * 24 * 60 * 60;
        times[1].tv_nsec = 0;
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Built from the organization and user ids of the account, and has to match the directory the
    // window derives, or the retention test would write its files where no window looks.
    static fs::path ProfileDir() {
        const Account& account = World().Radiologist();
        return fs::path(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                            .toStdString()) /
               "profiles" /
               MakeViewerStorageScope(QString::fromStdString(account.organizationId),
                                      QString::fromStdString(account.userId))
                   .toStdString();
    }
    std::unique_ptr<MainWindow> AnotherWindow(bool previousSessionCrashed) {
        return std::make_unique<MainWindow>(
            std::make_shared<img::DataStorage>(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation), client_,
            previousSessionCrashed);
    }
    HeaderBar& Header() const { return *window_->findChild<HeaderBar*>(); }
};

TEST_F(LifecycleTest, ASignedInWindowStartsEmptyWithItsOwnLockedSessionFolder) {
    EXPECT_EQ(window_->windowTitle(),
              QStringLiteral("Velk Diagnostic Viewer \u2014 Clinic A Dental"));
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    EXPECT_FALSE(window_->findChild<ViewerHeader*>()->isVisible());
    EXPECT_FALSE(window_->findChild<ToolRail*>()->isVisible());
    EXPECT_FALSE(window_->findChild<LoadingOverlay*>()->isVisible());
    EXPECT_FALSE(Header().retryFromPacsAction()->isVisible());
    EXPECT_FALSE(Header().reportInWordAction()->isEnabled());
    EXPECT_TRUE(fs::is_directory(ProfileDir()));
    SaveArtifact(*window_, "start");

    const std::vector<fs::path> folders = SessionFolders();
    ASSERT_EQ(folders.size(), 1u);
    const fs::path own = folders.front();
    ExclusiveLockFile probe(own / kSessionWorkspaceLockName, ExclusiveLockFile::Open::ExistingOnly);
    EXPECT_EQ(probe.state(), ExclusiveLockFile::State::Busy) << "the window holds its lock";

    // Another start a day later purges what a finished run left, never a running window's.
    AgeByTwoDays(own);
    const fs::path left = TemporaryDirectory() / "velk-viewer-session-OLDRUN";
    fs::create_directories(left / "dicom");
    // Aged last, because creating the dicom folder inside sets the modification time of left to
    // now.
    AgeByTwoDays(left);
    std::unique_ptr<MainWindow> second = AnotherWindow(false);
    // Both folders are two days old, so age cannot tell them apart; own stays because window_
    // still holds its lock.
    EXPECT_TRUE(fs::exists(own));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(SessionFolders().size(), 2u);
    second.reset();
    window_.reset();
    EXPECT_TRUE(SessionFolders().empty());
}

TEST_F(LifecycleTest, ClosingTheWindowEndsTheSessionOnceAndDropsTheRunningLoad) {
    const std::string userTarget;  // SESSION_END carries no target
    const std::size_t ended = AuditCount("SESSION_END", userTarget);
    const std::size_t stale = log_->Count("Discarded stale volume-cache load result");
    // Does not wait for the load, so that close() meets it still running.
    OpenStudyA();
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(AuditCount("SESSION_END", userTarget), ended + 1);
    EXPECT_TRUE(WaitFor(
        [&] { return log_->Count("Discarded stale volume-cache load result") == stale + 1; }));
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    // Lets the workers of the global pool finish, so that a second SESSION_END written from there
    // would show in the last count.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(AuditCount("SESSION_END", userTarget), ended + 1);
}

TEST_F(LifecycleTest, SignOutEndsTheSessionAndClearsTheClient) {
    const std::size_t ended = AuditCount("SESSION_END", "");
    Header().signOutAction()->trigger();
    EXPECT_EQ(AuditCount("SESSION_END", ""), ended + 1);
    EXPECT_FALSE(client_->IsAuthenticated());
}

TEST_F(LifecycleTest, WithRetentionOffTheSessionAndRecentFilesOfTheProfileGo) {
    WriteFileText(ProfileDir() / "session.json", "{}");
    WriteFileText(ProfileDir() / "recent-studies.json", "[]");
    WriteFileText(ProfileDir() / "hanging-protocol.json", "{}");
    // Zero must be set before the constructor runs, and is removed straight after so that later
    // tests do not inherit it. The files are checked without a wait, so the deletion has to be
    // done when the constructor returns.
    QSettings().setValue(QStringLiteral("viewer/cacheRetentionDays"), 0);
    std::unique_ptr<MainWindow> sessionOnly = AnotherWindow(false);
    QSettings().remove(QStringLiteral("viewer/cacheRetentionDays"));
    EXPECT_FALSE(fs::exists(ProfileDir() / "session.json"));
    EXPECT_FALSE(fs::exists(ProfileDir() / "recent-studies.json"));
    EXPECT_TRUE(fs::exists(ProfileDir() / "hanging-protocol.json"));
}

TEST_F(LifecycleTest, AfterAnUncleanExitTheWindowOffersToRecoverTheSession) {
    // Armed before the window exists, so that a box raised while it is built or shown is caught.
    // The string is empty until then, and afterwards holds title and text joined by a bar.
    const std::shared_ptr<QString> box = AnswerNextMessageBox();
    std::unique_ptr<MainWindow> recovering = AnotherWindow(true);
    recovering->show();
    ASSERT_TRUE(WaitFor([&] { return !box->isEmpty(); }, 5s));
    EXPECT_EQ(*box, QStringLiteral("Recover Session|The application closed unexpectedly.\n\n"
                                   "Reopen the last study?"));
}

}  // namespace
}  // namespace velk::test
