/*
 * Checks the lock file that tells a crashed session from one that is still running. A file left
 * behind that nobody holds means a crash, a held one means another session, and a clean end
 * removes it. SessionLock takes the lock, ReleaseOnQuit and RecordCleanShutdown give it up, and
 * the log shows what was concluded. Where a second session has to be real, a forked process holds
 * the lock and is told to quit or is killed. The order matters in the shutdown tests: telemetry is
 * flushed before the final line is logged.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <nlohmann/json.hpp>

#include <utility>

#include "StartupEnvironment.h"
#include "core/ExclusiveLockFile.h"
#include "workstation/startup/SessionLock.h"
#include "workstation/startup/Shutdown.h"

namespace velk {
namespace {

using nlohmann::json;
using test::StartupTest;

// The three escapes are the UTF-8 bytes of an em dash. The space after them also ends the last
// escape, which would otherwise take in any hex digits that follow.
constexpr char kCrashLockWarning[] =
    "Crash lock found \xE2\x80\x94 previous session did not exit cleanly";

// Another session of the same user in a process of its own: it takes the lock and keeps it
// until it is told to quit cleanly, or until it is killed.
class OtherSession {
public:
    // One pipe carries the child's answer and the other the quit command. The constructor waits
    // for the answer, so holdsLock() is settled as soon as the object exists.
    explicit OtherSession(const QString& configDir) {
        int answers[2];
        int commands[2];
        // Without the pipes no process is started, and holdsLock() stays false for the test's
        // assertion to catch.
        if (::pipe(answers) != 0 || ::pipe(commands) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(answers[0]);
            ::close(commands[1]);
            // Taken after the fork, so the lock belongs to the child process and not to the test.
            SessionLock lock(configDir);
            const char held = lock.held() ? 'y' : 'n';
            (void)!::write(answers[1], &held, 1);
            char command = 0;
            // A byte means quit cleanly, so the lock is released. If the pipe closes without one,
            // read returns 0 and the child ends with its lock file still in place, since _exit
            // runs no destructors.
            if (::read(commands[0], &command, 1) == 1) lock.Release();
            ::_exit(0);
        }
        ::close(answers[1]);
        ::close(commands[0]);
        commands_ = commands[1];
        char held = 0;
        // If the child dies before answering, read returns 0 and the lock counts as not held.
        holdsLock_ = ::read(answers[0], &held, 1) == 1 && held == 'y';
        ::close(answers[0]);
    }
    // Harmless after QuitCleanly() or Kill(), because Reap() has already cleared the process id.
    ~OtherSession() { Kill(); }

    bool holdsLock() const { return holdsLock_; }
    void QuitCleanly() {
        const char quit = 'q';
        (void)!::write(commands_, &quit, 1);
        // Waiting for the child's end guarantees that its release is complete when the caller
        // looks for the file.
        Reap();
    }
    void Kill() {
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. The check matters
        // because kill() with -1 would signal every process the user may signal.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Reap();
    }

private:
    // Waits for the child so that no zombie stays behind. Both members go back to -1, which makes
    // a second call do nothing.
    void Reap() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (commands_ >= 0) ::close(commands_);
        commands_ = -1;
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    bool holdsLock_ = false;
};

// Tries to take the lock itself and sees whether it is refused. ExistingOnly keeps the probe from
// creating the very file it asks about. The tests also use it on a lock held by their own process,
// which has to read as busy too.
bool HeldBySomeone(const std::filesystem::path& lock) {
    return ExclusiveLockFile(lock, ExclusiveLockFile::Open::ExistingOnly).state() ==
           ExclusiveLockFile::State::Busy;
}

// Device and inode together identify a file, whatever its name. A missing file gives a pair of
// zeros.
std::pair<dev_t, ino_t> FileIdentity(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {status.st_dev, status.st_ino};
}

TEST_F(StartupTest, AFirstRunFindsNoLockAndLeavesAPrivateOne) {
    ConfigureLogging(configDir_);

    const SessionLock lock(configDir_);
    EXPECT_FALSE(lock.previousSessionCrashed());

    struct stat status {};
    ASSERT_EQ(::stat(ConfigPath("session.lock").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_TRUE(LogLinesWith("Crash lock").empty());
}

TEST_F(StartupTest, ALockNobodyHoldsMeansAnUncleanExitOnce) {
    ConfigureLogging(configDir_);
    // Written and closed: the lock of a run that ended without removing it.
    test::WriteFileText(ConfigPath("session.lock"), "left by a run that was killed");

    SessionLock lock(configDir_);
    EXPECT_TRUE(lock.previousSessionCrashed());
    EXPECT_TRUE(HeldBySomeone(ConfigPath("session.lock"))) << "now this session's lock";
    // Taking over the old file also empties it: the text written above is gone.
    EXPECT_EQ(std::filesystem::file_size(ConfigPath("session.lock")), 0u);
    const auto lines = LogLinesWith(kCrashLockWarning);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["level"], "warn");
    EXPECT_EQ(json::parse(lines[0])["component"], "App");

    // After the clean shutdown the file is gone, so the temporary lock in the next line finds
    // nothing left over.
    RecordCleanShutdown(lock);
    EXPECT_FALSE(SessionLock(configDir_).previousSessionCrashed())
        << "a clean run after it is clean";
}

TEST_F(StartupTest, ASessionKilledWithItsLockIsACrashForTheNextStart) {
    OtherSession killed(configDir_);
    ASSERT_TRUE(killed.holdsLock());
    killed.Kill();

    const SessionLock next(configDir_);
    EXPECT_TRUE(next.previousSessionCrashed());
    EXPECT_TRUE(next.held());
}

TEST_F(StartupTest, ASessionStillRunningIsNoCrashAndKeepsItsLock) {
    OtherSession first(configDir_);
    ASSERT_TRUE(first.holdsLock());
    ConfigureLogging(configDir_);
    // Noted before the second session starts, to be compared once that session has ended.
    const auto firstLock = FileIdentity(ConfigPath("session.lock"));

    {
        SessionLock second(configDir_);
        EXPECT_FALSE(second.previousSessionCrashed());
        EXPECT_FALSE(second.held());
        // Shutting down a session that never got the lock must not remove the file, which belongs
        // to the first one.
        RecordCleanShutdown(second);
    }

    EXPECT_TRUE(LogLinesWith(kCrashLockWarning).empty());
    EXPECT_EQ(LogLinesWith("Crash lock held by another running session").size(), 1u);
    EXPECT_EQ(FileIdentity(ConfigPath("session.lock")), firstLock) << "not removed nor replaced";
    EXPECT_TRUE(HeldBySomeone(ConfigPath("session.lock"))) << "still the first session's";
    first.QuitCleanly();
    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
    EXPECT_FALSE(SessionLock(configDir_).previousSessionCrashed()) << "neither run was a crash";
}

TEST_F(StartupTest, TheLockIsHeldUntilItsSessionReleasesIt) {
    SessionLock lock(configDir_);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(HeldBySomeone(ConfigPath("session.lock")));

    lock.Release();

    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
    // A second release must do nothing, as an explicit release may be followed by others, such as
    // the one on quitting.
    lock.Release();
}

TEST_F(StartupTest, TheLockGoesWhenTheApplicationIsAboutToQuit) {
    SessionLock lock(configDir_);
    lock.ReleaseOnQuit(*qApp);
    bool lockSeenInTheLoop = false;
    // The timer fires only once exec() runs, so it sees the lock while the application is live and
    // then asks it to quit.
    QTimer::singleShot(0, qApp, [&] {
        lockSeenInTheLoop = std::filesystem::exists(ConfigPath("session.lock"));
        QCoreApplication::quit();
    });

    EXPECT_EQ(qApp->exec(), 0);

    EXPECT_TRUE(lockSeenInTheLoop);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
}

TEST_F(StartupTest, ALockThatCannotBeWrittenIsIgnored) {
    // The config folder is a file: neither the lock nor its folder can be made.
    std::filesystem::create_directories(ConfigPath().parent_path());
    test::WriteFileText(ConfigPath(), "not a folder");

    // With no lock possible, neither session holds one and neither reports a crash; start-up
    // continues without the check.
    SessionLock first(configDir_);
    SessionLock second(configDir_);
    EXPECT_FALSE(first.previousSessionCrashed());
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(second.previousSessionCrashed());
    first.Release();
}

TEST_F(StartupTest, ACleanShutdownEndsTheLogAfterTelemetry) {
    ConfigureLogging(configDir_);
    StartTelemetrySession();
    SessionLock lock(configDir_);

    RecordCleanShutdown(lock);

    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
    const auto lines = LogLines();
    // At least three lines are needed so that the second to last can be read without running off
    // the front.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(json::parse(lines[lines.size() - 2])["message"],
              "Telemetry flush failed; queued for retry");
    const json last = json::parse(lines.back());
    EXPECT_EQ(last["message"], "Velk Desktop Workstation exiting cleanly");
    EXPECT_EQ(last["component"], "App");
    // Values in meta are logged as strings, hence "2" and not the number.
    EXPECT_EQ(json::parse(lines[lines.size() - 2])["meta"]["count"], "2")
        << "app.startup and app.shutdown";
}

TEST_F(StartupTest, ACancelledSignInIsNotedAfterTheTelemetryFlush) {
    ConfigureLogging(configDir_);
    StartTelemetrySession();

    RecordCancelledSignIn();

    const auto lines = LogLines();
    // The three lines are the starting line, the failed flush and the cancellation, in that order.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(json::parse(lines[1])["message"], "Telemetry flush failed; queued for retry");
    EXPECT_EQ(json::parse(lines[2])["message"], "Viewer sign-in cancelled");
    // No SessionLock was made here, and recording the cancellation must not leave a lock file that
    // would look like a crash.
    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
}

}  // namespace
}  // namespace velk
