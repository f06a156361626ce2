/*
 * Writes synthetic radiographs in several combinations of kind, bit depth, photometry and transfer
 * syntax, and reads each one back. The header is compared with the case, then the orientation
 * marks are checked on the picture as displayed. Finally the stored pixels are compared with
 * DisplayedPixels for the same spec. A separate test covers a bit depth that the writer refuses.
 */
#include <gtest/gtest.h>

#include "DicomReadBack.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/RadiographWriter.h"

namespace velk::test {
namespace {

using phantom::RadiographKind;
using phantom::TransferSyntax;

// One variant to write, together with what its header must say. keyword is in upper case because
// the test raises the description to upper case before searching.
struct RadiographCase {
    RadiographKind kind;
    bool monochrome1;
    int bits;
    TransferSyntax syntax;
    const char* modality;
    const char* keyword;  // what the modality classification looks for in the description
    const char* syntaxUid;
};

class RadiographFiles : public ::testing::TestWithParam<RadiographCase> {};

// The marks make the orientation testable: a grey block at the top left and a full-brightness band
// at the top right.
TEST_P(RadiographFiles, CarryTheirClassTheirMarksAndTheirPhotometry) {
    const RadiographCase& c = GetParam();
    TempDir dir;
    phantom::RadiographSpec spec;
    spec.kind = c.kind;
    spec.monochrome1 = c.monochrome1;
    spec.bitsStored = c.bits;
    spec.syntax = c.syntax;
    const ReadBack back = ReadDicom(phantom::WriteRadiograph(dir.path(), spec));
    EXPECT_EQ(back.transferSyntax, c.syntaxUid);
    EXPECT_EQ(back.Text("0008,0060"), c.modality);
    std::string description = back.Text("0008,103e");
    for (char& ch : description)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(description.find(c.keyword), std::string::npos) << description;
    EXPECT_EQ(back.Text("0028,0004"), c.monochrome1 ? "MONOCHROME1" : "MONOCHROME2");
    EXPECT_EQ(back.Text("0028,0101"), std::to_string(c.bits));
    // Samples take up 16 bits whatever number of them is in use.
    EXPECT_EQ(back.Text("0028,0100"), "16");
    EXPECT_EQ(back.Text("0028,0103"), "0");
    EXPECT_EQ(back.Text("0028,0008"), "");  // single frame, no frame count
    // The largest value the stored bits can hold, 4095 for 12 bits.
    const int maxValue = (1 << c.bits) - 1;
    // Undoes the inversion of MONOCHROME1, where zero is the brightest value, so that the mark
    // checks below serve both photometries. With 12 bits, a stored 2730 is shown as 1365.
    const auto shown = [&](int r, int col) {
        const int stored = back.pixels[static_cast<std::size_t>(r) * back.columns + col];
        return c.monochrome1 ? maxValue - stored : stored;
    };
    // The block has a third of full brightness, 1365 for 12 bits. Being neither black nor white,
    // it would not pass for itself if the inversion were lost.
    const int corner = maxValue / 3;
    EXPECT_EQ(shown(0, 0), corner);  // top left
    // The block is checked at two opposite corners of a square with kMarkerRows on each side.
    EXPECT_EQ(shown(phantom::kMarkerRows - 1, phantom::kMarkerRows - 1), corner);
    EXPECT_EQ(shown(0, back.columns - 1), maxValue);  // top right: the band
    // The band reaches at least as far left as the middle column, down to its last row.
    EXPECT_EQ(shown(phantom::kMarkerRows - 1, back.columns / 2), maxValue);
    // The first row below the band and the bottom row must hold no full-brightness pixel, so a
    // band that is too tall or a picture turned upside down fails.
    for (int col = 0; col < back.columns; ++col) {
        ASSERT_NE(shown(phantom::kMarkerRows, col), maxValue) << col;  // the band ends
        ASSERT_NE(shown(back.rows - 1, col), maxValue) << col;         // nothing at the bottom
    }
    // A flipped picture would show the block at the bottom left, a mirrored one at the top right.
    EXPECT_NE(shown(back.rows - 1, 0), corner);
    EXPECT_NE(shown(0, back.columns - 1), corner);
    // Every stored value is the displayed picture, inverted for MONOCHROME1.
    const auto displayed = phantom::DisplayedPixels(spec);
    // Equal sizes are required first, since the loop indexes both arrays with the same n.
    ASSERT_EQ(back.pixels.size(), displayed.size());
    for (std::size_t n = 0; n < displayed.size(); ++n) {
        ASSERT_EQ(back.pixels[n], c.monochrome1 ? maxValue - displayed[n] : displayed[n]) << n;
    }
}

// The four cases cover both kinds in both photometries, depths of 12, 14 and 16 bits, and the
// three transfer syntaxes.
INSTANTIATE_TEST_SUITE_P(Variants, RadiographFiles,
                         ::testing::Values(RadiographCase{RadiographKind::Panoramic, false, 12,
                                                          TransferSyntax::ExplicitLittleEndian,
                                                          "PX", "PANORAM", "1.2.840.10008.1.2.1"},
                                           RadiographCase{RadiographKind::Panoramic, true, 16,
                                                          TransferSyntax::Jpeg2000Lossless, "PX",
                                                          "PANORAM", "1.2.840.10008.1.2.4.90"},
                                           RadiographCase{RadiographKind::Cephalometric, true, 14,
                                                          TransferSyntax::JpegLsLossless, "DX",
                                                          "CEPHAL", "1.2.840.10008.1.2.4.80"},
                                           RadiographCase{RadiographKind::Cephalometric, false, 16,
                                                          TransferSyntax::ExplicitLittleEndian,
                                                          "DX", "CEPHAL", "1.2.840.10008.1.2.1"}));

// Eight bits stand for the depths below the range; the writer must throw instead of producing a
// file.
TEST(RadiographSpec, RefusesBitsOutsideTwelveToSixteen) {
    TempDir dir;
    phantom::RadiographSpec spec;
    spec.bitsStored = 8;
    EXPECT_THROW(phantom::WriteRadiograph(dir.path(), spec), std::invalid_argument);
}

}  // namespace
}  // namespace velk::test
