/*
 * Writes phantom DICOM files, loads them and checks how the fallback display is planned from the
 * result: view mode, orientation flags, the note and the status line. Each test follows the same
 * path, from files through LoadDownloadedDicomSeries to PlanDicomFallbackDisplay, with
 * DicomFallbackStatusText taking the finished plan. The image decides between MPR and 2D, and the
 * number of images in the series reaches only the status line.
 */
#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "tools/phantom/CtSeries.h"
#include "tools/phantom/RadiographWriter.h"
#include "viewer/study/DicomFallbackDisplay.h"
#include "viewer/study/DicomSeriesLoad.h"

namespace velk {
namespace {

// Loads just the path that the writer returns, so two kinds can share one directory without being
// read as one series.
LoadedDicomSeries LoadRadiograph(const test::TempDir& dir, phantom::RadiographKind kind) {
    phantom::RadiographSpec spec;
    spec.kind = kind;
    return LoadDownloadedDicomSeries({phantom::WriteRadiograph(dir.path(), spec).string()}, "rx");
}

TEST(PlanDicomFallbackDisplay, ShowsAVolumeInMpr) {
    test::TempDir dir;
    phantom::CtSeriesSpec spec;
    // Four slices are enough here to count as a volume; the small 16 x 16 frames only keep the
    // files short.
    spec.slices = 4;
    spec.rows = spec.columns = 16;
    phantom::WriteDicomFiles(dir.path(), phantom::MakeCtSeries(spec));
    std::vector<std::string> files;
    // The written files are numbered from 1, not from 0.
    for (int i = 1; i <= 4; ++i) files.push_back((dir / (std::to_string(i) + ".dcm")).string());

    const LoadedDicomSeries ct = LoadDownloadedDicomSeries(files, "ct");
    const DicomFallbackDisplay display =
        PlanDicomFallbackDisplay(ct.image, ct.seriesImages, "CT", "1.2.3", "Axial");
    EXPECT_TRUE(display.volumetric);
    EXPECT_EQ(display.mode, ViewMode::Mpr);
    // A volume gets none of the orientation changes that a flat radiograph may need.
    EXPECT_FALSE(display.mirror || display.flip || display.panoramaUpright);
    EXPECT_EQ(display.note,
              "Volumetric DICOM fallback loaded in MPR mode (CT).  |  Series: 1.2.3  |  Axial");
    // The status line names the source and the identifier passed in here, while the note carries
    // the modality, series and description.
    EXPECT_EQ(DicomFallbackStatusText(display, "Velk Cloud", "1.2.840.1"),
              "Loaded volume from Velk Cloud: 1.2.840.1");
}

TEST(PlanDicomFallbackDisplay, ShowsRadiographsInTheReviewAndTurnsOnlyThePanoramic) {
    test::TempDir dir;
    const LoadedDicomSeries panoramic = LoadRadiograph(dir, phantom::RadiographKind::Panoramic);
    const DicomFallbackDisplay pano = PlanDicomFallbackDisplay(
        panoramic.image, panoramic.seriesImages, "PX", "1.2.4", "Panoramic radiograph");
    EXPECT_FALSE(pano.volumetric);
    EXPECT_EQ(pano.mode, ViewMode::TwoD);
    // The panoramic image needs both flags, and mirroring stays off.
    EXPECT_TRUE(pano.flip && pano.panoramaUpright);
    EXPECT_FALSE(pano.mirror);
    EXPECT_EQ(pano.note,
              "Non-volumetric study loaded in 2D mode (PX).  |  Series: 1.2.4  |  "
              "Panoramic radiograph");
    EXPECT_EQ(DicomFallbackStatusText(pano, "Local Node", "1.9"),
              "Loaded in 2D mode from Local Node: 1.9");

    const LoadedDicomSeries cephalometric =
        LoadRadiograph(dir, phantom::RadiographKind::Cephalometric);
    // With an empty series and description the note ends after the modality, with no separators
    // left behind.
    const DicomFallbackDisplay ceph =
        PlanDicomFallbackDisplay(cephalometric.image, cephalometric.seriesImages, "DX", "", "");
    EXPECT_EQ(ceph.mode, ViewMode::TwoD);
    EXPECT_FALSE(ceph.flip || ceph.panoramaUpright || ceph.mirror);
    EXPECT_EQ(ceph.note, "Non-volumetric study loaded in 2D mode (DX).");
}

// Two cephalometric exposures of one series: no slice of a volume is missing, so the first
// is shown as a single one would be and the status line says that there is another.
TEST(PlanDicomFallbackDisplay, ShowsTheFirstOfTwoRadiographsAndSaysTheSeriesHoldsBoth) {
    test::TempDir dir;
    phantom::RadiographSpec lateral;
    lateral.kind = phantom::RadiographKind::Cephalometric;
    lateral.rows = 64;
    lateral.columns = 56;
    lateral.studyInstanceUID = "1.2.826.0.1.3680043.9.7002.1";
    lateral.seriesInstanceUID = "1.2.826.0.1.3680043.9.7002.2";
    // The copy keeps both UIDs, so the two files belong to one study and one series and differ
    // only in bitsStored.
    phantom::RadiographSpec frontal = lateral;
    frontal.bitsStored = 16;
    // The order matters: the lateral file comes first and is the one expected on the screen.
    const std::vector<std::string> files = {
        phantom::WriteRadiograph(dir / "lateral", lateral).string(),
        phantom::WriteRadiograph(dir / "frontal", frontal).string()};

    const LoadedDicomSeries loaded = LoadDownloadedDicomSeries(files, "ceph");
    // The text puts columns before rows, so 64 rows and 56 columns read as 56x64x1.
    EXPECT_EQ(FormatImageDimensions(loaded.image), "56x64x1");
    // Both images have the same size, so the highest grey value is what tells which of them was
    // loaded.
    EXPECT_EQ(loaded.image->scalarRange().second, phantom::MaxValue(lateral));
    EXPECT_EQ(loaded.seriesImages, 2u);
    const DicomFallbackDisplay display =
        PlanDicomFallbackDisplay(loaded.image, loaded.seriesImages, "DX", "1.5", "Ceph");
    EXPECT_EQ(display.mode, ViewMode::TwoD);
    EXPECT_FALSE(display.flip || display.panoramaUpright || display.mirror);
    // The note reads as it would for a single radiograph; the second image is mentioned only in
    // the status line below.
    EXPECT_EQ(display.note,
              "Non-volumetric study loaded in 2D mode (DX).  |  Series: 1.5  |  Ceph");
    EXPECT_EQ(DicomFallbackStatusText(display, "Local Node", "1.9"),
              "Loaded in 2D mode from Local Node: 1.9 The series holds 2 images; the first is "
              "shown.");
}

}  // namespace
}  // namespace velk
