#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTimer>
#include <nlohmann/json.hpp>

#include "StartupEnvironment.h"
#include "workstation/startup/SessionLock.h"
#include "workstation/startup/Shutdown.h"

namespace velk {
namespace {

using nlohmann::json;
using test::StartupTest;

constexpr char kCrashLockWarning[] =
    "Crash lock found \xE2\x80\x94 previous session did not exit cleanly";

TEST_F(StartupTest, AFirstRunFindsNoLockAndLeavesAPrivateOne) {
    ConfigureLogging(configDir_);

    EXPECT_FALSE(TakeSessionLock(configDir_));

    struct stat status {};
    ASSERT_EQ(::stat(ConfigPath("session.lock").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_TRUE(LogLinesWith("Crash lock").empty());
}

TEST_F(StartupTest, ALeftLockMeansAnUncleanExitOnce) {
    ConfigureLogging(configDir_);
    test::WriteFileText(ConfigPath("session.lock"), "left by a run that was killed");

    EXPECT_TRUE(TakeSessionLock(configDir_));
    EXPECT_EQ(std::filesystem::file_size(ConfigPath("session.lock")), 0u);
    const auto lines = LogLinesWith(kCrashLockWarning);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["level"], "warn");
    EXPECT_EQ(json::parse(lines[0])["component"], "App");

    RecordCleanShutdown(configDir_);
    EXPECT_FALSE(TakeSessionLock(configDir_)) << "a clean run after it is clean";
}

TEST_F(StartupTest, TheLockGoesWhenTheApplicationIsAboutToQuit) {
    TakeSessionLock(configDir_);
    RemoveSessionLockOnQuit(*qApp, configDir_);
    bool lockSeenInTheLoop = false;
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

    EXPECT_FALSE(TakeSessionLock(configDir_));
    EXPECT_FALSE(TakeSessionLock(configDir_));
    RemoveSessionLock(configDir_);
}

TEST_F(StartupTest, ACleanShutdownEndsTheLogAfterTelemetry) {
    ConfigureLogging(configDir_);
    StartTelemetrySession();
    TakeSessionLock(configDir_);

    RecordCleanShutdown(configDir_);

    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(json::parse(lines[lines.size() - 2])["message"],
              "Telemetry flush failed; queued for retry");
    const json last = json::parse(lines.back());
    EXPECT_EQ(last["message"], "Velk Desktop Workstation exiting cleanly");
    EXPECT_EQ(last["component"], "App");
    EXPECT_EQ(json::parse(lines[lines.size() - 2])["meta"]["count"], "2")
        << "app.startup and app.shutdown";
}

TEST_F(StartupTest, ACancelledSignInIsNotedAfterTheTelemetryFlush) {
    ConfigureLogging(configDir_);
    StartTelemetrySession();

    RecordCancelledSignIn();

    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(json::parse(lines[1])["message"], "Telemetry flush failed; queued for retry");
    EXPECT_EQ(json::parse(lines[2])["message"], "Viewer sign-in cancelled");
    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
}

}  // namespace
}  // namespace velk
