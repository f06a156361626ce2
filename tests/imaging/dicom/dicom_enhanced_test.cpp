// Enhanced multi-frame images: each frame placed by its functional groups and stacked, sorted
// and split like the files of a classic series.

#include "dicom_enhanced_files.h"
#include "dicom_split_reasons.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velk::img {
namespace {

// Writes small multi-frame files, reads them back and checks how their frames end up in image
// blocks. A table drives the first test: the block list is compared after the header analysis,
// then the voxels after loading, so a wrong order shows up in both. The second test follows one
// tilted stack through to origin, spacing and rescaled values. In both, analyzeInputFiles runs
// before loadImages.
struct ExpectedBlock {
    std::vector<int> frames;
    std::optional<DicomSplitReason> reason;
};

struct EnhancedCase {
    std::string name;
    test::EnhancedImage image;
    std::vector<ExpectedBlock> blocks;
};

// Position k belongs to stored frame k, so the order of zs is the file order, not the expected
// slice order.
test::EnhancedImage AtZ(const std::vector<double>& zs) {
    test::EnhancedImage image;
    image.framePositions = test::PositionsAtZ(zs);
    return image;
}

// With frames above zs.size() the last frames carry no position: {2, 0} and 3 leave frame 2
// without one. Sorting by z would put frame 1 first, so the expected 0, 1, 2 shows that no sorting
// took place.
test::EnhancedImage PlacedOnly(const std::vector<double>& zs, int frames) {
    test::EnhancedImage image = AtZ(zs);
    image.frames = frames;
    return image;
}

TEST(DicomEnhanced, FramesAreSortedAndSplitByTheirPlanePositions) {
    // A reason sits on the block before the gap. From 2 to 5 is three spacings of 1, hence two
    // missing slices; from 2 to 3.5 is one and a half, no whole number, hence no reason.
    const std::vector<EnhancedCase> cases = {
        {"frames stored out of order", AtZ({2, 0, 3, 1}), {{{1, 3, 0, 2}, std::nullopt}}},
        {"gap of three spacings marks two missing slices",
         AtZ({0, 1, 2, 5, 6}),
         {{{0, 1, 2}, test::MissingSlices("2")}, {{3, 4}, std::nullopt}}},
        {"irregular gap splits without reason",
         AtZ({0, 1, 2, 3.5, 4.5}),
         {{{0, 1, 2}, std::nullopt}, {{3, 4}, std::nullopt}}},
        {"duplicate position marks the block before it",
         AtZ({0, 1, 1, 2}),
         {{{0, 1}, test::DuplicatePosition()}, {{2, 3}, std::nullopt}}},
        {"frames without a position of their own stay one block in file order",
         PlacedOnly({2, 0}, 3),
         {{{0, 1, 2}, std::nullopt}}},
    };
    for (const EnhancedCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::WriteEnhancedImage(dir / "enhanced", c.image);
        DicomSeriesReader reader({(dir / "enhanced").string()});
        reader.analyzeInputFiles();
        // Must stop the test on a mismatch, as the loops below index the outputs by the expected
        // blocks.
        ASSERT_EQ(reader.numberOfOutputs(), c.blocks.size());
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            const DicomImageBlock& block = reader.output(b);
            std::vector<int> frames;
            for (const DicomFrame& frame : block.frames) frames.push_back(frame.frameIndex);
            EXPECT_EQ(frames, c.blocks[b].frames) << "block " << b;
            EXPECT_EQ(block.splitReason, c.blocks[b].reason) << "block " << b;
        }
        reader.loadImages();
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            const Image& image = *reader.output(b).image;
            // For the order 1, 3, 0, 2 the slices start with 12, 36, 0 and 24.
            ASSERT_EQ(image.dims()[2], static_cast<int>(c.blocks[b].frames.size()));
            // Slice k holds the frame the block lists k-th: its first sample is frame x 12.
            for (std::size_t k = 0; k < c.blocks[b].frames.size(); ++k)
                EXPECT_EQ(image.valueAtIndex(0, 0, static_cast<int>(k)),
                          12.0 * c.blocks[b].frames[k]);
        }
    }
}

TEST(DicomEnhanced, GeometryAndRescaleComeFromTheFunctionalGroups) {
    test::TempDir dir;
    test::EnhancedImage enhanced;
    enhanced.orientation = "0\\1\\0\\0\\0\\-1";
    enhanced.framePositions = {"7.5\\20\\30", "5\\20\\30", "10\\20\\30"};
    enhanced.pixelSpacing = "0.4\\0.3";
    enhanced.intercept = "-1024";
    // Empty entries leave frames 0 and 1 on the shared -1024.
    enhanced.frameIntercepts = {"", "", "-1000"};
    test::WriteEnhancedImage(dir / "enhanced", enhanced);
    DicomSeriesReader reader({(dir / "enhanced").string()});
    reader.analyzeInputFiles();
    reader.loadImages();
    ASSERT_EQ(reader.numberOfOutputs(), 1u);
    const Image& image = *reader.output(0).image;
    // Rescaled values run from -1024 to -965, which needs a signed type.
    EXPECT_EQ(image.pixelType(), PixelType::Int16);
    EXPECT_EQ(image.dims(), (ImageGeometry::Dims{3, 4, 3}));
    // Rows run along +y, columns along -z, so the normal is -x: x = 10 comes first.
    EXPECT_EQ(image.geometry().origin(), (Vec3{10, 20, 30}));
    // Pixel Spacing gives the distance between rows first, so 0.4 becomes the second component;
    // 2.5 is the step between the sorted positions.
    EXPECT_EQ(image.geometry().spacing(), (Vec3{0.3, 0.4, 2.5}));
    // One row down moves z by -0.4 and two slices move x by -5, from (10, 20, 30) to (5, 20,
    // 29.6).
    const Vec3 corner = image.geometry().indexToWorld({0, 1, 2});
    EXPECT_NEAR(corner.x, 5, 1e-9);
    EXPECT_NEAR(corner.y, 20, 1e-9);
    EXPECT_NEAR(corner.z, 29.6, 1e-9);
    // Frame 2 (first slice) has its own intercept; frame 1 (last slice) the shared one.
    EXPECT_EQ(image.valueAtIndex(1, 2, 0), 24 + 7 - 1000);
    EXPECT_EQ(image.valueAtIndex(1, 2, 2), 12 + 7 - 1024);
}

}  // namespace
}  // namespace velk::img
