/*
 * Checks that downloaded DICOM files load as one complete volume or are refused with an error.
 * WriteSlices puts phantom CT files on disk and can leave some out, which makes gaps for the
 * loader to find. An incomplete series raises IncompleteDicomSeriesError, whose counts and message
 * are compared with a table; unreadable or absent files raise a runtime error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"
#include "tools/phantom/CtSeries.h"
#include "viewer/study/DicomSeriesLoad.h"
#include "viewer/study/IncompleteDicomSeriesError.h"

namespace velk {
namespace {

// Writes the slices of a phantom CT series whose index `keep` accepts; returns their paths.
std::vector<std::string> WriteSlices(const test::TempDir& dir, phantom::CtSeriesSpec spec,
                                     const std::function<bool(int)>& keep = {}) {
    const std::vector<phantom::DicomFile> files = phantom::MakeCtSeries(spec);
    std::vector<std::string> paths;
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        // An empty `keep` accepts every slice. Skipped slices keep their index, so the remaining
        // files have a real gap in position and are not renumbered.
        if (keep && !keep(i)) continue;
        const auto path = dir / (spec.seriesInstanceUID + "-" + std::to_string(i) + ".dcm");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out. Binary mode keeps the bytes unchanged on every platform.
        std::ofstream(path, std::ios::binary) << files[static_cast<std::size_t>(i)].bytes;
        paths.push_back(path.string());
    }
    return paths;
}

phantom::CtSeriesSpec Slices(int count, int size = 32) {
    phantom::CtSeriesSpec spec;
    spec.slices = count;
    spec.rows = size;
    spec.columns = size;
    return spec;
}

TEST(LoadDownloadedDicomSeries, LoadsAWholeSeriesAsOneVolume) {
    test::TempDir dir;
    const img::ImagePtr image = LoadDownloadedDicomSeries(WriteSlices(dir, Slices(12)), "s");
    ASSERT_TRUE(image);
    EXPECT_EQ(FormatImageDimensions(image), "32x32x12");
    EXPECT_TRUE(IsVolumetricImage(image));
}

TEST(LoadDownloadedDicomSeries, OneSliceIsNotVolumetric) {
    test::TempDir dir;
    const img::ImagePtr image = LoadDownloadedDicomSeries(WriteSlices(dir, Slices(1)), "s");
    EXPECT_EQ(FormatImageDimensions(image), "32x32x1");
    EXPECT_FALSE(IsVolumetricImage(image));
    // A null image is allowed: it has empty dimensions and is not volumetric.
    EXPECT_EQ(FormatImageDimensions(nullptr), "");
    EXPECT_FALSE(IsVolumetricImage(nullptr));
}

// Each case is refused with the counts of its largest block.
TEST(LoadDownloadedDicomSeries, RefusesIncompleteSeriesWithTheirCounts) {
    // `files` is a function and not a ready list, so that each case can write into its own fresh
    // folder.
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const test::TempDir&)> files;
        std::uint64_t available;
        std::uint64_t missing;
    };
    // Leaving out index 6 of 12 splits the stack into blocks of 6 and 5, so 6 frames are available
    // and 1 is missing. Keeping indices 0 to 3 and 16 to 19 gives two blocks of 4 with 12 slices
    // between them.
    const std::vector<Case> cases = {
        {"one slice missing in the middle",
         [](const test::TempDir& d) {
             return WriteSlices(d, Slices(12), [](int i) { return i != 6; });
         },
         6, 1},
        {"a gap of twelve slices",
         [](const test::TempDir& d) {
             return WriteSlices(d, Slices(20), [](int i) { return i < 4 || i >= 16; });
         },
         4, 12},
        {"a scout of another size beside the stack",
         [](const test::TempDir& d) {
             auto stack = WriteSlices(d, Slices(12));
             phantom::CtSeriesSpec scout = Slices(1, 16);
             // File names start with the series UID, so a UID of its own keeps the scout from
             // overwriting a slice of the stack.
             scout.seriesInstanceUID = "1.2.826.0.1.3680043.9.7001.1";
             auto extra = WriteSlices(d, scout);
             stack.insert(stack.end(), extra.begin(), extra.end());
             return stack;
         },
         12, 1},
        {"two equal stacks",
         [](const test::TempDir& d) {
             auto first = WriteSlices(d, Slices(6));
             auto second = WriteSlices(d, Slices(6));
             first.insert(first.end(), second.begin(), second.end());
             return first;
         },
         6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        try {
            LoadDownloadedDicomSeries(c.files(dir), "series-1");
            // Reached when the load did not throw. The failure is recorded without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const IncompleteDicomSeriesError& error) {
            EXPECT_EQ(error.availableFrames(), c.available);
            EXPECT_EQ(error.estimatedMissingFrames(), c.missing);
            EXPECT_EQ(std::string(error.what()),
                      FormatIncompleteSeriesMessage(c.available, c.missing));
        }
    }
}

TEST(LoadDownloadedDicomSeries, NamesTheCountsInItsMessage) {
    EXPECT_EQ(FormatIncompleteSeriesMessage(199, 1),
              "PACS supplied an incomplete DICOM series: 199 frames are available and "
              "approximately 1 slices are missing.");
    const IncompleteDicomSeriesError original(120, 120);
    // A copy has to carry both the counts and the message, since exceptions may be copied on their
    // way to a handler.
    const IncompleteDicomSeriesError copy = original;
    EXPECT_EQ(copy.availableFrames(), 120u);
    EXPECT_STREQ(copy.what(), original.what());
}

TEST(LoadDownloadedDicomSeries, ReportsFilesThatAreNotDicomAsErrors) {
    test::TempDir dir;
    auto files = WriteSlices(dir, Slices(3));
    std::ofstream(dir / "junk.dcm", std::ios::binary) << "not a DICOM file at all";
    files.push_back((dir / "junk.dcm").string());
    // One bad file fails the whole load, even beside three good slices. An empty list is an error
    // too and not a null image.
    EXPECT_THROW(LoadDownloadedDicomSeries(files, "s"), std::runtime_error);
    EXPECT_THROW(LoadDownloadedDicomSeries({}, "s"), std::runtime_error);
}

}  // namespace
}  // namespace velk
