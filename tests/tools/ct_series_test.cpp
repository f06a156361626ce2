/*
 * Generates a small CT series in memory, writes it out as numbered DICOM files and reads these
 * back to compare UIDs, positions, sizes and two sample pixels. A second test covers the refusal
 * of a series without slices.
 */
#include <gtest/gtest.h>

#include "DicomReadBack.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CtSeries.h"

namespace velk::test {
namespace {

TEST(CtSeries, WritesTheRequestedSlicesWithTheGivenUids) {
    TempDir dir;
    phantom::CtSeriesSpec spec;
    spec.studyInstanceUID = "2.25.1234";
    spec.slices = 5;
    spec.rows = 24;
    spec.columns = 32;
    const auto files = phantom::MakeCtSeries(spec);
    ASSERT_EQ(files.size(), 5u);
    // Looked at after the call: the given study UID must be untouched, while the series UID, which
    // this test leaves unset, must begin with "2.25.".
    EXPECT_EQ(spec.studyInstanceUID, "2.25.1234");
    EXPECT_EQ(spec.seriesInstanceUID.rfind("2.25.", 0), 0u);
    phantom::WriteDicomFiles(dir.path(), files);
    for (int i = 0; i < 5; ++i) {
        // File names count from 1, in step with the instance numbers.
        const ReadBack back = ReadDicom(dir.path() / (std::to_string(i + 1) + ".dcm"));
        EXPECT_EQ(back.Text("0020,000d"), "2.25.1234");
        EXPECT_EQ(back.Text("0020,000e"), spec.seriesInstanceUID);
        EXPECT_EQ(back.Text("0008,0018"), files[i].sopInstanceUID);
        EXPECT_EQ(back.Text("0020,0013"), std::to_string(i + 1));
        // Multiples of 0.5 are exact in binary, so the positions can be compared without a
        // tolerance.
        EXPECT_EQ(back.Numbers("0020,0032"), (std::vector<double>{0, 0, i * 0.5}));
        EXPECT_EQ(back.rows, 24);
        EXPECT_EQ(back.columns, 32);
        EXPECT_EQ(back.pixels[0], 40);               // soft tissue in the corner
        // Row 12, column 16 is the centre of the 24 x 32 image, at index 400.
        EXPECT_GE(back.pixels[12 * 32 + 16], 1000);  // the sphere in the middle
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "6.dcm"));
}

TEST(CtSeries, RefusesAnEmptySeries) {
    phantom::CtSeriesSpec spec;
    spec.slices = 0;
    EXPECT_THROW(phantom::MakeCtSeries(spec), std::invalid_argument);
}

}  // namespace
}  // namespace velk::test
