// How the reader groups, sorts and splits series, and the blocks the viewer reads of it.

#include "dicom_split_reasons.h"
#include "dicom_test_files.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velk::img {
namespace {

// Writes sets of small files, reads each set as one input list and checks which files share a
// block, in what order and why a block ended. The table holds the inputs and expected blocks; one
// loop runs it, checking names and reasons after the analysis and image depths after loading. A
// separate test looks at the frame order inside a multi-frame file, which file names alone can't
// show.
struct ExpectedBlock {
    std::vector<std::string> files;
    std::optional<DicomSplitReason> reason;
};

// Names double as file names in one directory and as the identity compared later, so they must be
// unique within a case.
struct SplitCase {
    std::string name;
    // Files in input order: name and slice.
    std::vector<std::pair<std::string, test::DicomSlice>> files;
    // In output order. A multi-frame file is listed once per frame, so the length of a list is
    // also the expected image depth.
    std::vector<ExpectedBlock> blocks;
};

// Passing std::nullopt for z writes a slice without a position.
test::DicomSlice At(std::optional<double> z, long instance = 1) {
    test::DicomSlice s;
    s.z = z;
    s.instance = instance;
    return s;
}

// Differs from At(z) in the series UID alone: "a" and "p" both lie at z = 0, so only the UID keeps
// them from being duplicates.
test::DicomSlice OtherSeries(double z) {
    test::DicomSlice s = At(z);
    s.seriesUid = "1.2.826.0.1.3680043.9.7000.2";
    return s;
}

// Shares z = 0 with "a" in the table, yet must not join the stack of single-frame files.
test::DicomSlice MultiFrame() {
    test::DicomSlice s = At(0.0);
    s.frames = 3;
    return s;
}

// Missing slices are the gap in spacings less one: from 3 to 7.5 is 4.5, three spacings of 1.5, so
// two are missing. A gap of 1.5 at spacing 1 still splits, but fits no whole number of slices and
// gets no reason.
std::vector<SplitCase> Cases() {
    return {
        {"regular stack in shuffled order",
         {{"c", At(2)}, {"a", At(0)}, {"d", At(3)}, {"b", At(1)}},
         {{{"a", "b", "c", "d"}, std::nullopt}}},
        {"gap of three spacings marks two missing slices",
         {{"a", At(0)}, {"b", At(1.5)}, {"c", At(3)}, {"d", At(7.5)}, {"e", At(9)}},
         {{{"a", "b", "c"}, test::MissingSlices("2")}, {{"d", "e"}, std::nullopt}}},
        {"gap of two spacings marks one missing slice",
         {{"a", At(0)}, {"b", At(1)}, {"c", At(3)}, {"d", At(4)}},
         {{{"a", "b"}, test::MissingSlices("1")}, {{"c", "d"}, std::nullopt}}},
        {"duplicate position marks the block before it",
         {{"a", At(0, 1)}, {"b", At(1, 2)}, {"c", At(1, 3)}, {"d", At(2, 4)}},
         {{{"a", "b"}, test::DuplicatePosition()}, {{"c", "d"}, std::nullopt}}},
        {"irregular gap splits without reason",
         {{"a", At(0)}, {"b", At(1)}, {"c", At(2)}, {"d", At(3.5)}, {"e", At(4.5)}},
         {{{"a", "b", "c"}, std::nullopt}, {{"d", "e"}, std::nullopt}}},
        {"file without position stands alone",
         {{"a", At(0)}, {"x", At(std::nullopt)}, {"b", At(1)}},
         {{{"a", "b"}, std::nullopt}, {{"x"}, std::nullopt}}},
        {"two cephalometric exposures without position are never stacked",
         {{"lateral", At(std::nullopt, 1)}, {"frontal", At(std::nullopt, 2)}},
         {{{"lateral"}, std::nullopt}, {{"frontal"}, std::nullopt}}},
        {"a panoramic and its copy stay apart",
         {{"pan", At(std::nullopt, 1)}, {"pan-copy", At(std::nullopt, 1)}},
         {{{"pan"}, std::nullopt}, {{"pan-copy"}, std::nullopt}}},
        {"series are grouped apart",
         {{"a", At(0)}, {"p", OtherSeries(0)}, {"b", At(1)}, {"q", OtherSeries(1)}},
         {{{"a", "b"}, std::nullopt}, {{"p", "q"}, std::nullopt}}},
        {"multi-frame file is one block",
         {{"a", At(0)}, {"m", MultiFrame()}, {"b", At(1)}},
         {{{"a", "b"}, std::nullopt}, {{"m", "m", "m"}, std::nullopt}}},
    };
}

TEST(DicomSeriesSplit, BlocksAndSplitReasonsFollowTheTable) {
    for (const SplitCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::vector<std::string> paths;
        for (const auto& [name, slice] : c.files) {
            // Found without test:: through argument-dependent lookup, because slice is a
            // test::DicomSlice.
            WriteDicomSlice(dir / name, slice);
            paths.push_back((dir / name).string());
        }
        DicomSeriesReader reader(paths);
        reader.analyzeInputFiles();
        // Ends the whole test on a mismatch, so later cases don't run; going on could index past
        // the outputs.
        ASSERT_EQ(reader.numberOfOutputs(), c.blocks.size());
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            const DicomImageBlock& block = reader.output(b);
            std::vector<std::string> names;
            for (const DicomFrame& frame : block.frames)
                names.push_back(std::filesystem::path(frame.path).filename().string());
            EXPECT_EQ(names, c.blocks[b].files) << "block " << b;
            EXPECT_EQ(block.splitReason, c.blocks[b].reason) << "block " << b;
        }
        reader.loadImages();
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            // Checked with ASSERT since the next line dereferences the image.
            ASSERT_NE(reader.output(b).image, nullptr);
            EXPECT_EQ(reader.output(b).image->dims()[2],
                      static_cast<int>(c.blocks[b].files.size()));
        }
    }
}

TEST(DicomSeriesSplit, MultiFrameFramesKeepTheirOrder) {
    test::TempDir dir;
    test::WriteDicomSlice(dir / "m", MultiFrame());
    DicomSeriesReader reader({(dir / "m").string()});
    reader.analyzeInputFiles();
    reader.loadImages();
    const Image& image = *reader.output(0).image;
    ASSERT_EQ(image.dims(), (ImageGeometry::Dims{3, 4, 3}));
    // Samples count through all frames at 3 x 4 = 12 per frame, so frame 2 starts at 24.
    EXPECT_EQ(image.valueAtIndex(0, 0, 2), 24.0);
    EXPECT_EQ(reader.output(0).frames[2].frameIndex, 2);
}

}  // namespace
}  // namespace velk::img
