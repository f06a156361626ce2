// The built VELKWorkstation as a person uses it: typed sign-in, a double click in the study
// browser, judged by screenshots of the private X screen and by the log file.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ViewAnatomy.h"
#include "WorkstationWorld.h"
#include "harness/Loopback.h"

namespace velk::test {
namespace {

using namespace std::chrono_literals;

class WorkstationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        VELK_REQUIRE_PRIVATE_NETWORK();
        world_ = std::make_unique<WorkstationWorld>();
        std::filesystem::create_directories(ArtifactDir());
    }

    static std::filesystem::path ArtifactDir() {
        return std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/e2e";
    }

    // A screenshot of the whole screen, kept as a test artifact.
    QImage Screenshot(const std::string& name) const {
        const std::filesystem::path file = ArtifactDir() / name;
        EXPECT_EQ(world_->Drive({"screenshot", file.string()}), 0);
        return QImage(QString::fromStdString(file.string()));
    }

    // Takes screenshots until one satisfies the predicate; the last one taken.
    template <typename Predicate>
    QImage ScreenshotWhen(const std::string& name, Predicate predicate,
                          std::chrono::seconds timeout = 30s) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        QImage shot = Screenshot(name);
        while (!predicate(shot) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(300ms);
            shot = Screenshot(name);
        }
        return shot;
    }

    // Each expected line in order, each after the one before it.
    static void ExpectInOrder(const std::string& log, const std::vector<std::string>& messages) {
        std::size_t at = 0;
        for (const std::string& message : messages) {
            const std::size_t found = log.find("\"message\":\"" + message + "\"", at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << message << "\n"
                                                << log;
            at = found;
        }
    }

    std::unique_ptr<WorkstationWorld> world_;
};

// The error label's text colour, which nothing else on the sign-in screen uses.
int ErrorTextPixels(const QImage& shot) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - 0xB4) < 30 && c.green() < 90 && c.blue() < 80) ++count;
        }
    return count;
}

TEST_F(WorkstationEndToEnd, SignsInAndShowsTheCachedCbctInTheThreeViews) {
    world_->StartWorkstation();
    ASSERT_EQ(world_->Drive({"sign-in", WorkstationWorld::kEmail, WorkstationWorld::kPassword}), 0);
    ASSERT_EQ(world_->Drive({"wait-window", "^Velk Diagnostic Viewer "}), 0);
    ASSERT_EQ(world_->Drive({"open-first-study"}), 0);
    ASSERT_EQ(world_->Drive({"wait-for-study"}), 0);
    const auto views = StandardViews(world_->Cbct());
    const auto colours = MprFrameColours();
    const auto matchAll = [&](const QImage& shot) {
        for (std::size_t i = 0; i < views.size(); ++i)
            if (MatchView(shot, FindViewFrame(shot, colours[i]), views[i]).agreement < 0.85)
                return false;
        return true;
    };
    const QImage shot = ScreenshotWhen("cached-cbct.png", matchAll);

    for (std::size_t i = 0; i < views.size(); ++i) {
        const QRect frame = FindViewFrame(shot, colours[i]);
        ASSERT_FALSE(frame.isEmpty()) << views[i].name << " view not found";
        const ViewMatch match = MatchView(shot, frame, views[i]);
        EXPECT_GE(match.agreement, 0.85) << views[i].name;
        EXPECT_GE(match.bright, match.brightExpected * 8 / 10) << views[i].name;
        // The slice fills its view in one direction at least.
        EXPECT_TRUE(match.picture.width() >= frame.width() - 2 ||
                    match.picture.height() >= frame.height() - 2)
            << views[i].name;
    }

    ASSERT_TRUE(world_->StopWorkstation());
    EXPECT_FALSE(std::filesystem::exists(world_->ConfigDir() / "session.lock"));
    ExpectInOrder(
        world_->LogText(),
        {"Velk Desktop Workstation starting", "Viewer cache policy applied", "Volume displayed",
         "Closing on a termination signal", "Velk Desktop Workstation exiting cleanly"});
}

TEST_F(WorkstationEndToEnd, AWrongPasswordKeepsTheDialogWithItsError) {
    world_->StartWorkstation();
    ASSERT_EQ(world_->Drive({"sign-in", WorkstationWorld::kEmail, "not the password"}), 0);

    const QImage shot = ScreenshotWhen("wrong-password.png",
                                       [](const QImage& s) { return ErrorTextPixels(s) > 50; });
    EXPECT_GT(ErrorTextPixels(shot), 50) << "the error text is shown";
    std::string output;
    EXPECT_EQ(world_->Drive({"wait-window", "^Sign in to Velk Diagnostic Viewer$", "2"}), 0);
    EXPECT_NE(world_->Drive({"wait-window", "^Velk Diagnostic Viewer ", "2"}, &output), 0)
        << "no main window without a session";

    EXPECT_EQ(world_->StopWorkstation(), 0) << "a closed sign-in ends the run with 0";
    const std::string log = world_->LogText();
    ExpectInOrder(log, {"Velk Desktop Workstation starting", "Closing on a termination signal",
                        "Viewer sign-in cancelled"});
    EXPECT_EQ(log.find("Viewer cache policy"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(world_->ConfigDir() / "session.lock"));
}

TEST_F(WorkstationEndToEnd, ARefusedApiBaseEndsWithCodeTwoAfterTheBoxAndNoSignIn) {
    world_->StartWorkstation({.apiBaseUrl = "http://api.example.org"});

    ASSERT_EQ(world_->Drive({"wait-window", "^Velk Viewer configuration$"}), 0);
    Screenshot("refused-api-base.png");
    EXPECT_NE(world_->Drive({"wait-window", "^Sign in to Velk Diagnostic Viewer$", "1"}), 0);
    ASSERT_EQ(world_->Drive({"press", "^Velk Viewer configuration$", "Return"}), 0);

    EXPECT_EQ(world_->WaitForWorkstationExit(20s), 2);
    const std::string log = world_->LogText();
    ExpectInOrder(log, {"Velk Desktop Workstation starting"});
    EXPECT_EQ(log.find("sign-in"), std::string::npos);
    EXPECT_EQ(log.find("exiting cleanly"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(world_->ConfigDir() / "session.lock"));
}

TEST_F(WorkstationEndToEnd, AWorkspaceThatCannotBeBuiltEndsWithCodeOneAndNoCrashLock) {
    // No private session folder can be made in a temporary folder that is a file.
    const std::filesystem::path notAFolder = world_->Folder() / "not-a-folder";
    std::ofstream(notAFolder) << "a file";
    world_->StartWorkstation({.temporaryDir = notAFolder.string()});
    ASSERT_EQ(world_->Drive({"sign-in", WorkstationWorld::kEmail, WorkstationWorld::kPassword}), 0);

    ASSERT_EQ(world_->Drive({"wait-window", "^Velk Diagnostic Viewer$"}), 0);
    Screenshot("workspace-failure.png");
    ASSERT_EQ(world_->Drive({"press", "^Velk Diagnostic Viewer$", "Return"}), 0);

    EXPECT_EQ(world_->WaitForWorkstationExit(20s), 1);
    const std::string log = world_->LogText();
    ExpectInOrder(log, {"Velk Desktop Workstation starting", "Viewer cache policy applied",
                        "The workspace window could not be built"});
    EXPECT_NE(log.find("Unable to create the private viewer session cache"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(world_->ConfigDir() / "session.lock"));
    EXPECT_TRUE(std::filesystem::is_empty(world_->ConfigDir() / "crashes")) << "no crash dump";
}

}  // namespace
}  // namespace velk::test
