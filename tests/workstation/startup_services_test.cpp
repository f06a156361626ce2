/*
 * Runs the early start-up steps one at a time and reads their effects back from the log, the file
 * system and the telemetry queue. The fixture supplies the config folder and the home folder under
 * which the tests look for results. Most tests configure logging first, because the later steps
 * report through it. Failures are provoked by putting a plain file where a folder is needed, and
 * the step must then log a warning and return normally.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QUuid>
#include <nlohmann/json.hpp>

#include "StartupEnvironment.h"
#include "core/TelemetryEmitter.h"
#include "testsupport/LoopbackHttpServer.h"
#include "workstation/startup/Startup.h"

namespace velk {
namespace {

using nlohmann::json;
using test::StartupTest;

// The mask drops the file type bits and keeps the permissions. If stat fails, the test is marked
// failed and the zeroed struct gives mode 0.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST_F(StartupTest, TheIdentitySettlesTheConfigFolder) {
    EXPECT_EQ(QCoreApplication::applicationName(), "Velk Desktop Workstation");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0");
    EXPECT_EQ(QCoreApplication::organizationName(), "Brelmont");
    EXPECT_EQ(QCoreApplication::organizationDomain(), "velk.cloud");
    // The folder is built from the organisation and application names, so a change to either would
    // move every user's settings and logs.
    EXPECT_EQ(ConfigPath(), home_ / "config" / "Brelmont" / "Velk Desktop Workstation");
}

TEST_F(StartupTest, TheLogStartsWithTheStartingLineInAPrivateFile) {
    ConfigureLogging(configDir_);

    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    const json first = json::parse(lines[0]);
    EXPECT_EQ(first["level"], "info");
    EXPECT_EQ(first["component"], "App");
    EXPECT_EQ(first["message"], "Velk Desktop Workstation starting");
    // The whole object is compared, so an additional key in the log line's meta fails the test as
    // well.
    EXPECT_EQ(first["meta"], json({{"platform", "linux"}, {"version", "1.0.0"}}));
    EXPECT_EQ(ModeOf(ConfigPath("logs/velk-desktop.log")), 0600u);
    EXPECT_EQ(ModeOf(ConfigPath("logs")), 0700u);
    EXPECT_EQ(ModeOf(ConfigPath()), 0700u);
    // The organisation's folder above the config folder has to be private too, not just the
    // folders that hold the log.
    EXPECT_EQ(ModeOf(ConfigPath().parent_path()), 0700u);
}

TEST_F(StartupTest, TheLogGrowsAcrossRuns) {
    // The earlier line ends with a newline, so the line appended by this run starts on its own and
    // the file has two.
    test::WriteFileText(ConfigPath("logs/velk-desktop.log"), "{\"earlier\":\"run\"}\n");

    ConfigureLogging(configDir_);

    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{\"earlier\":\"run\"}");
    EXPECT_NE(lines[1].find("Velk Desktop Workstation starting"), std::string::npos);
}

TEST_F(StartupTest, TheTelemetrySessionOpensWithAppStartup) {
    StartTelemetrySession();

    // The session sends nothing itself; pointing it at a server afterwards shows what it holds.
    test::LoopbackHttpServer server;
    // The emitter is one shared instance, so it can be given an endpoint after the event was
    // queued. Port 0 never appears here: the server's actual port is put into the URL.
    TelemetryEmitter::Instance().Configure(
        {"http://127.0.0.1:" + std::to_string(server.port()) + "/t", "other", "other", {}});
    // get() blocks until the flush is over, so the request has arrived before the server's list is
    // read.
    ASSERT_TRUE(TelemetryEmitter::Instance().Flush().get());
    ASSERT_EQ(server.Requests().size(), 1u);
    const json events = json::parse(server.Requests()[0].body)["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "event");
    EXPECT_EQ(events[0]["name"], "app.startup");
    EXPECT_EQ(events[0]["meta"]["version"], "1.0.0");
    EXPECT_EQ(events[0]["meta"]["platform"], "linux");
    const QString sessionId = QString::fromStdString(events[0]["sessionId"].get<std::string>());
    // QUuid parses an id with or without braces, so the next check is needed to settle that it is
    // sent without them.
    EXPECT_FALSE(QUuid::fromString(sessionId).isNull()) << sessionId.toStdString();
    EXPECT_FALSE(sessionId.contains('{'));
}

TEST_F(StartupTest, WithoutAnEndpointTheStartupEventIsDroppedOnFlush) {
    ConfigureLogging(configDir_);
    StartTelemetrySession();

    // The first flush fails because there is an event but no endpoint. The second succeeds because
    // the queue is empty by then, which shows that the event was dropped, and it adds no second
    // warning.
    EXPECT_FALSE(TelemetryEmitter::Instance().Flush().get());
    EXPECT_TRUE(TelemetryEmitter::Instance().Flush().get()) << "nothing may stay queued";
    EXPECT_EQ(LogLinesWith("Telemetry flush failed").size(), 1u);
}

TEST_F(StartupTest, TheLogNamesTheDumpFolder) {
    // Crash reporting is installed before the log is configured, so its outcome is logged by a
    // separate call once the log is there.
    InstallCrashReporting(configDir_);
    ConfigureLogging(configDir_);
    ReportCrashReporting();

    const auto lines = LogLinesWith("Crash dumps are written to ");
    ASSERT_EQ(lines.size(), 1u);
    const json line = json::parse(lines[0]);
    EXPECT_EQ(line["level"], "info");
    EXPECT_EQ(line["message"].get<std::string>(),
              "Crash dumps are written to " + ConfigPath("crashes").string());
    EXPECT_EQ(ModeOf(ConfigPath("crashes")), 0700u);
}

TEST_F(StartupTest, AnUnusableDumpFolderIsAWarningAndStartUpGoesOn) {
    // A plain file under this name prevents a folder from being created there.
    test::WriteFileText(ConfigPath("crashes"), "a file where the folder should be");

    InstallCrashReporting(configDir_);
    ConfigureLogging(configDir_);
    ReportCrashReporting();

    const auto lines = LogLinesWith("Crash reporting is unavailable; a fault will leave no dump");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["level"], "warn");
    EXPECT_EQ(json::parse(lines[0])["component"], "App");
}

TEST_F(StartupTest, TheLinkProtocolIsRegisteredQuietly) {
    ConfigureLogging(configDir_);
    RegisterLaunchLinkProtocol();

    EXPECT_TRUE(std::filesystem::exists(home_ / "data/applications/velk-viewer.desktop"));
    // Success leaves no line in the log; a message about the link protocol is expected only when
    // registration fails.
    EXPECT_TRUE(LogLinesWith("velk-viewer link protocol").empty());
}

TEST_F(StartupTest, AFailedLinkRegistrationIsAWarningAndStartUpGoesOn) {
    // The desktop entry belongs in this folder, so a file in its place makes the registration
    // fail.
    test::WriteFileText(home_ / "data/applications", "a file where the folder should be");
    ConfigureLogging(configDir_);

    RegisterLaunchLinkProtocol();

    const auto lines = LogLinesWith("Unable to register the per-user velk-viewer link protocol");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["level"], "warn");
}

}  // namespace
}  // namespace velk
