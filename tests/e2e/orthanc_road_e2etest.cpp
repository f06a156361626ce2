// The PACS road of the built VELKWorkstation: studies without a volume cache, opened by a
// double click, downloaded through the gateway and shown in MPR or in the 2D review.
#include <gtest/gtest.h>

#include <QImage>

#include <iostream>

#include "RadiographPicture.h"
#include "ViewAnatomy.h"
#include "WorkstationEndToEnd.h"
#include "harness/LogFiles.h"
#include "storage/FindReusableStudyArchive.h"

namespace velk::test {
namespace {

using namespace std::chrono_literals;

// Proves the road from three sides: the picture on screen, the files in the archive and the
// gateway's count of streams.
TEST_F(WorkstationEndToEnd, ACbctWithoutACacheIsDownloadedThroughTheGatewayAndShownInMpr) {
    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    ASSERT_NO_FATAL_FAILURE(OpenStudy("Downloaded"));
    ASSERT_EQ(world_->Drive({"wait-for-study"}), 0);
    ExpectPhantomInMpr("downloaded-cbct.png", world_->DownloadCbct());

    const StudyArchiveRequest& archive = world_->DownloadArchive();
    // The archive holds one file per slice, so the count must equal the third dimension, 100. A
    // partial archive would not be accepted as reusable and would give none.
    EXPECT_EQ(FindReusableStudyArchive(world_->ArchiveDirectory(archive.studyInstanceUID), archive)
                  .size(),
              static_cast<std::size_t>(world_->DownloadCbct().dimensions[2]))
        << "the series is in the verified archive";
    // The path is matched up to "/series/" for this study, so a repeated download would raise the
    // count to 2.
    EXPECT_EQ(CountOccurrences(world_->GatewayRequestLog(),
                               "/dicom-web/studies/" + archive.studyInstanceUID + "/series/"),
              1u)
        << "one stream through the gateway";
    // The log is read after the exit, when the workstation can add no more lines to it.
    ASSERT_EQ(world_->StopWorkstation(), 0);
    ExpectInOrder(world_->LogText(),
                  {"Selected Orthanc series for DICOM fallback", "Starting Orthanc DICOM download",
                   "Streaming DICOMweb transfer completed",
                   "Study archived for future local reopen", "DICOM fallback volume displayed"});
}

TEST_F(WorkstationEndToEnd, RadiographsOpenUprightInTheTwoDReview) {
    struct Case {
        phantom::RadiographKind kind;
        const char* search;
        const char* artifact;
    };
    // Both radiographs are opened in one session, which is why the log is counted for two displays
    // at the end.
    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    for (const Case& c :
         {Case{phantom::RadiographKind::Panoramic, "Panoramic", "panoramic.png"},
          Case{phantom::RadiographKind::Cephalometric, "Cephalometric", "cephalometric.png"}}) {
        SCOPED_TRACE(c.search);
        const phantom::RadiographSpec& spec = world_->Radiograph(c.kind);
        ASSERT_NO_FATAL_FAILURE(OpenStudy(c.search));
        // The 2D review's one view keeps the axial view's frame.
        const QColor frameColour = MprFrameColours()[0];
        // Finds the frame anew in each shot, so the same measure serves for waiting and for the
        // final judgement.
        const auto match = [&](const QImage& shot) {
            return MatchRadiograph(shot, FindViewFrame(shot, frameColour), spec);
        };
        // Waits for the picture itself, since the view's frame may be on screen before the image
        // is drawn.
        const QImage shot =
            ScreenshotWhen(c.artifact, [&](const QImage& s) { return match(s).asStored >= 0.9; });
        const QRect frame = FindViewFrame(shot, frameColour);
        // The later size checks need a real frame, so an empty one ends the test here.
        ASSERT_FALSE(frame.isEmpty()) << "the view's frame";
        const RadiographMatch shown = match(shot);
        // Upright: as written, the marker band on top with the corner block at the left.
        EXPECT_GE(shown.asStored, 0.9);
        // A flipped radiograph still agrees with the original in part, so the limit is well below
        // the 0.9 asked of the upright one, not near zero.
        EXPECT_LT(shown.upsideDown, 0.75);
        // The stored values are first turned into the grey the screen shows, then compared within
        // 12 levels. The two corners are checked separately because a mirrored picture would swap
        // them.
        EXPECT_NEAR(shown.topLeftMarker, DisplayedGrey(spec, phantom::MarkerCornerValue(spec)), 12);
        EXPECT_NEAR(shown.topRightMarker, DisplayedGrey(spec, phantom::MaxValue(spec)), 12);
        // Fitted: the whole image, filling the view in one direction.
        const phantom::RadiographSpec resolved = phantom::Resolved(spec);
        // The width to height ratio must survive the scaling: 1024x512 gives 2.0 and 560x640 gives
        // 0.875, each within 0.02.
        EXPECT_NEAR(static_cast<double>(shown.picture.width()) / shown.picture.height(),
                    static_cast<double>(resolved.columns) / resolved.rows, 0.02);
        // Which direction fills the view depends on the shapes of image and frame, so either one
        // will do, with two pixels of slack for the edges.
        EXPECT_TRUE(shown.picture.width() >= frame.width() - 2 ||
                    shown.picture.height() >= frame.height() - 2);
        std::cout << "[2d review] " << c.search << ": " << shown.asStored * 100 << "% as written, "
                  << shown.upsideDown * 100 << "% upside down, " << shown.mirrored * 100
                  << "% mirrored" << std::endl;
    }
    ASSERT_EQ(world_->StopWorkstation(), 0);
    const std::string log = world_->LogText();
    // One line for each of the two opens; a radiograph sent to another view or displayed twice
    // would change the count.
    EXPECT_EQ(CountOccurrences(log, "DICOM fallback image displayed in 2D mode"), 2u);
    EXPECT_NE(log.find("\"dimensions\":\"1024x512x1\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"dimensions\":\"560x640x1\""), std::string::npos);
}

}  // namespace
}  // namespace velk::test
