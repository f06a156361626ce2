/*
 * Shared steps and checks for tests that drive the workstation through a WorkstationWorld. SetUp
 * creates that world and the artifact folder, which the other steps rely on; the steps send it
 * commands and expect a zero result. The picture check waits for a good screenshot and then judges
 * the last one taken, while the log check works on text alone.
 */
#include "WorkstationEndToEnd.h"

#include "ViewAnatomy.h"

namespace velk::test {

void WorkstationEndToEnd::SetUp() {
    VELK_REQUIRE_PRIVATE_NETWORK();
    world_ = std::make_unique<WorkstationWorld>();
    std::filesystem::create_directories(ArtifactDir());
}

std::filesystem::path WorkstationEndToEnd::ArtifactDir() {
    return std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/e2e";
}

QImage WorkstationEndToEnd::Screenshot(const std::string& name) const {
    const std::filesystem::path file = ArtifactDir() / name;
    // Not an ASSERT, because gtest's fatal assertions can only be used in functions that return
    // void.
    EXPECT_EQ(world_->Drive({"screenshot", file.string()}), 0);
    return QImage(QString::fromStdString(file.string()));
}

void WorkstationEndToEnd::StartAndSignIn() {
    world_->StartWorkstation();
    ASSERT_EQ(world_->Drive({"sign-in", WorkstationWorld::kEmail, WorkstationWorld::kPassword}), 0);
    ASSERT_EQ(world_->Drive({"wait-window", "^Velk Diagnostic Viewer "}), 0);
}

void WorkstationEndToEnd::OpenStudy(const std::string& search) {
    ASSERT_EQ(world_->Drive({"open-first-study", search}), 0);
}

void WorkstationEndToEnd::ExpectPhantomInMpr(const std::string& artifact,
                                             const phantom::CbctSpec& spec) const {
    const auto views = StandardViews(spec);
    const auto colours = MprFrameColours();
    const auto matchAll = [&](const QImage& shot) {
        for (std::size_t i = 0; i < views.size(); ++i)
            if (MatchView(shot, FindViewFrame(shot, colours[i]), views[i]).agreement < 0.85)
                return false;
        return true;
    };
    // On a time-out the last screenshot comes back all the same, so the checks below can name the
    // view that failed.
    const QImage shot = ScreenshotWhen(artifact, matchAll);

    for (std::size_t i = 0; i < views.size(); ++i) {
        const QRect frame = FindViewFrame(shot, colours[i]);
        ASSERT_FALSE(frame.isEmpty()) << views[i].name << " view not found";
        const ViewMatch match = MatchView(shot, frame, views[i]);
        EXPECT_GE(match.agreement, 0.85) << views[i].name;
        // Judged apart from the agreement, which could pass with much of a small bright area
        // missing. The integer division rounds down: 7 expected pixels require 5.
        EXPECT_GE(match.bright, match.brightExpected * 8 / 10) << views[i].name;
        // The slice fills its view in one direction at least.
        EXPECT_TRUE(match.picture.width() >= frame.width() - 2 ||
                    match.picture.height() >= frame.height() - 2)
            << views[i].name;
    }
}

void WorkstationEndToEnd::ExpectInOrder(const std::string& log,
                                        const std::vector<std::string>& messages) {
    std::size_t at = 0;
    for (const std::string& message : messages) {
        // The closing quote makes the whole message match, so "saved" does not find "saved twice".
        // Starting from the previous match keeps an earlier line from counting.
        const std::size_t found = log.find("\"message\":\"" + message + "\"", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << message << "\n"
                                            << log;
        at = found;
    }
}

}  // namespace velk::test
