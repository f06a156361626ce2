// The built VELKWorkstation as a person uses it: typed sign-in, a double click in the study
// browser, judged by screenshots of the private X screen and by the log file.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

#include "ViewAnatomy.h"
#include "ViewLaterality.h"
#include "WorkstationEndToEnd.h"

namespace velk::test {
namespace {

using namespace std::chrono_literals;

// The error label's text colour, which nothing else on the sign-in screen uses.
int ErrorTextPixels(const QImage& shot) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Red may run from 151 to 209 (0xB4 is 180), with green below 90 and blue below 80, so
            // partly blended letter edges can count too. White fails on red already: 255 is 75
            // away.
            if (std::abs(c.red() - 0xB4) < 30 && c.green() < 90 && c.blue() < 80) ++count;
        }
    return count;
}

TEST_F(WorkstationEndToEnd, SignsInAndShowsTheCachedCbctInTheThreeViews) {
    // A fatal failure inside a helper returns from that helper alone; the wrapper ends the test
    // here too, before later steps drive a window that never came.
    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    ASSERT_NO_FATAL_FAILURE(OpenStudy("Cached"));
    ASSERT_EQ(world_->Drive({"wait-for-study"}), 0);
    ExpectPhantomInMpr("cached-cbct.png", world_->Cbct());

    ASSERT_TRUE(world_->StopWorkstation());
    EXPECT_FALSE(std::filesystem::exists(world_->ConfigDir() / "session.lock"));
    // Read after the stop, because the last two messages are written while the program shuts down.
    ExpectInOrder(
        world_->LogText(),
        {"Velk Desktop Workstation starting", "Viewer cache policy applied", "Volume displayed",
         "Closing on a termination signal", "Velk Desktop Workstation exiting cleanly"});
}

// The phantom's implant sits in the patient's upper left molar region: under the full-range
// window, which leaves only metal white, it must show beside the letter "L".
TEST_F(WorkstationEndToEnd, TheAxialAndCoronalLettersPutThePatientsLeftWhereTheImplantShows) {
    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    ASSERT_NO_FATAL_FAILURE(OpenStudy("Cached"));
    ASSERT_EQ(world_->Drive({"wait-for-study"}), 0);
    ExpectPhantomInMpr("laterality-opening.png", world_->Cbct());
    // Pressed after the opening picture has been checked; this key brings up the full-range
    // window.
    ASSERT_EQ(world_->Drive({"press", "^Velk Diagnostic Viewer ", "9"}), 0);

    // Both lists are indexed by the same view number, 0 being the axial view, so a frame colour
    // and its expected picture must stay at the same index.
    const auto views = StandardViews(world_->Cbct());
    const auto colours = MprFrameColours();
    const auto metalOf = [&](const QImage& shot, std::size_t view) {
        const QRect frame = FindViewFrame(shot, colours[view]);
        return MetalPixelsOf(shot, MatchView(shot, frame, views[view]).picture);
    };
    // Under the soft-tissue window the enamel on both sides is white too.
    const QImage shot = ScreenshotWhen("laterality-full-range.png", [&](const QImage& s) {
        // Counts of 0 and 150 end the wait; 40 and 60 (enamel still white) or 0 and 0 (no metal
        // found) do not. The axial view alone is polled, and the coronal one is then judged in the
        // same shot.
        const MetalPixels axial = metalOf(s, 0);
        return axial.left + axial.right > 0 && (axial.left == 0 || axial.right == 0);
    });
    // The sagittal view is left out, as its edges carry no patient left or right.
    for (const std::size_t view : {0u, 1u}) {
        SCOPED_TRACE(views[view].name);
        const ScreenSide left = SideOfLetterL(shot, FindViewFrame(shot, colours[view]));
        // Must be fatal: the choices below would treat Unknown as Left.
        ASSERT_NE(left, ScreenSide::Unknown) << "no \"R\" and \"L\" at the view's edges";
        const MetalPixels metal = metalOf(shot, view);
        // With "L" on the right, counts of 0 left and 150 right pass. A picture mirrored under
        // unchanged letters gives 150 and 0 and fails both checks.
        EXPECT_GE(left == ScreenSide::Right ? metal.right : metal.left, 100)
            << "the implant is not on the side of \"L\"";
        EXPECT_EQ(left == ScreenSide::Right ? metal.left : metal.right, 0)
            << "metal on the side of \"R\"";
    }
}

TEST_F(WorkstationEndToEnd, AWrongPasswordKeepsTheDialogWithItsError) {
    world_->StartWorkstation();
    // The driver returns 0 for a wrong password too, so this proves the form was operated, not
    // that anyone was signed in.
    ASSERT_EQ(world_->Drive({"sign-in", WorkstationWorld::kEmail, "not the password"}), 0);

    const QImage shot = ScreenshotWhen("wrong-password.png",
                                       [](const QImage& s) { return ErrorTextPixels(s) > 50; });
    EXPECT_GT(ErrorTextPixels(shot), 50) << "the error text is shown";
    std::string output;
    EXPECT_EQ(world_->Drive({"wait-window", "^Sign in to Velk Diagnostic Viewer$", "2"}), 0);
    // The trailing space matters: the main window's title goes on after the name, while the
    // failure box in the last test bears the name alone.
    EXPECT_NE(world_->Drive({"wait-window", "^Velk Diagnostic Viewer ", "2"}, &output), 0)
        << "no main window without a session";

    EXPECT_EQ(world_->StopWorkstation(), 0) << "a closed sign-in ends the run with 0";
    const std::string log = world_->LogText();
    ExpectInOrder(log, {"Velk Desktop Workstation starting", "Closing on a termination signal",
                        "Viewer sign-in cancelled"});
    // A successful sign-in logs this line, so its absence shows that start-up went no further.
    EXPECT_EQ(log.find("Viewer cache policy"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(world_->ConfigDir() / "session.lock"));
}

TEST_F(WorkstationEndToEnd, ARefusedApiBaseEndsWithCodeTwoAfterTheBoxAndNoSignIn) {
    world_->StartWorkstation({.apiBaseUrl = "http://api.example.org"});

    ASSERT_EQ(world_->Drive({"wait-window", "^Velk Viewer configuration$"}), 0);
    Screenshot("refused-api-base.png");
    // Looked for while the box is still open, since Return then lets the program end.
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
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // program starts.
    std::ofstream(notAFolder) << "a file";
    world_->StartWorkstation({.temporaryDir = notAFolder.string()});
    // The password is right here, so that the run gets past sign-in and fails at the session
    // folder.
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
    // is_empty throws for a missing path, so the crashes folder must exist as well as be empty.
    EXPECT_TRUE(std::filesystem::is_empty(world_->ConfigDir() / "crashes")) << "no crash dump";
}

}  // namespace
}  // namespace velk::test
