/*
 * Writes phantom series with chosen faults into a temporary directory and checks whether
 * LoadDownloadedDicomSeries accepts or refuses them. The helpers build the file lists: separate
 * slices with some left out or repeated, or one enhanced file with frames at given positions. A
 * sound series must give one image with the expected dimensions. A gap or an odd slice is refused
 * as incomplete and a repeated position as inconsistent, each with its own counts, and unreadable
 * input ends in a runtime error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dicom_enhanced_files.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CtSeries.h"
#include "tools/phantom/DicomUid.h"
#include "viewer/study/DicomSeriesLoad.h"
#include "viewer/study/InconsistentDicomSeriesError.h"

namespace velk {
namespace {

// Writes the slices of a phantom CT series whose index `keep` accepts, as <stem>-<index>.dcm
// (the stem is the series UID when empty); returns their paths.
std::vector<std::string> WriteSlices(const test::TempDir& dir, phantom::CtSeriesSpec spec,
                                     const std::function<bool(int)>& keep = {},
                                     std::string stem = {}) {
    const std::vector<phantom::DicomFile> files = phantom::MakeCtSeries(spec);
    if (stem.empty()) stem = spec.seriesInstanceUID;
    std::vector<std::string> paths;
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        // An empty `keep` accepts all slices. A skipped index is not reused, so without slice 6
        // the names go from -5 to -7.
        if (keep && !keep(i)) continue;
        const auto path = dir / (stem + "-" + std::to_string(i) + ".dcm");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a caller loads the path.
        std::ofstream(path, std::ios::binary) << files[static_cast<std::size_t>(i)].bytes;
        paths.push_back(path.string());
    }
    return paths;
}

// The series' slices, then those that `repeat` accepts once more, as other instances of the
// same series at the same positions.
std::vector<std::string> WriteRepeatedSlices(const test::TempDir& dir, phantom::CtSeriesSpec spec,
                                             const std::function<bool(int)>& repeat) {
    // The identifiers are drawn once, before both writes, so the repeats join the same series. The
    // stems "first" and "again" keep the second batch from overwriting the first.
    spec.studyInstanceUID = phantom::NewDicomUid();
    spec.seriesInstanceUID = phantom::NewDicomUid();
    std::vector<std::string> paths = WriteSlices(dir, spec, {}, "first");
    const std::vector<std::string> again = WriteSlices(dir, spec, repeat, "again");
    paths.insert(paths.end(), again.begin(), again.end());
    return paths;
}

// One enhanced multi-frame file whose frames lie at the given slice positions.
std::vector<std::string> WriteEnhancedFile(const test::TempDir& dir,
                                           const std::vector<double>& zs) {
    test::EnhancedImage image;
    image.framePositions = test::PositionsAtZ(zs);
    test::WriteEnhancedImage(dir / "enhanced.dcm", image);
    return {(dir / "enhanced.dcm").string()};
}

// 0, 1, ... count - 1.
std::vector<double> Positions(int count) {
    std::vector<double> zs;
    for (int i = 0; i < count; ++i) zs.push_back(i);
    return zs;
}

// Nothing is sorted: Joined(Positions(60), {30}) gives 0 to 59 and then 30 again, 61 frames in
// all.
std::vector<double> Joined(std::vector<double> first, const std::vector<double>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<double> Shifted(std::vector<double> zs, double by) {
    for (double& z : zs) z += by;
    return zs;
}

// Square slices, with all other fields left at the defaults of the phantom's specification.
phantom::CtSeriesSpec Slices(int count, int size = 32) {
    phantom::CtSeriesSpec spec;
    spec.slices = count;
    spec.rows = size;
    spec.columns = size;
    return spec;
}

TEST(LoadDownloadedDicomSeries, LoadsAWholeSeriesAsOneVolume) {
    test::TempDir dir;
    const LoadedDicomSeries loaded = LoadDownloadedDicomSeries(WriteSlices(dir, Slices(12)), "s");
    ASSERT_TRUE(loaded.image);
    EXPECT_EQ(FormatImageDimensions(loaded.image), "32x32x12");
    EXPECT_TRUE(IsVolumetricImage(loaded.image));
    // Counts images, not slices: twelve slices that form one volume are 1.
    EXPECT_EQ(loaded.seriesImages, 1u);
}

TEST(LoadDownloadedDicomSeries, OneSliceIsNotVolumetric) {
    test::TempDir dir;
    const LoadedDicomSeries loaded = LoadDownloadedDicomSeries(WriteSlices(dir, Slices(1)), "s");
    EXPECT_EQ(FormatImageDimensions(loaded.image), "32x32x1");
    EXPECT_FALSE(IsVolumetricImage(loaded.image));
    EXPECT_EQ(loaded.seriesImages, 1u);
    // A missing image is allowed in both helpers and gives an empty text and false.
    EXPECT_EQ(FormatImageDimensions(nullptr), "");
    EXPECT_FALSE(IsVolumetricImage(nullptr));
}

// Each case is refused on the incomplete series' road, with a text that names its fault:
// missing slices with the counts of the largest block, repeated positions with the frames.
TEST(LoadDownloadedDicomSeries, RefusesSeriesThatAreNotOneVolumeSayingWhy) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const test::TempDir&)> files;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"one slice missing in the middle",
         [](const test::TempDir& d) {
             // Leaves the blocks 0 to 5 and 7 to 11. The message counts the 6 frames of the larger
             // block, not all 11 files, and the single gap.
             return WriteSlices(d, Slices(12), [](int i) { return i != 6; });
         },
         "PACS supplied an incomplete DICOM series: 6 frames are available and "
         "approximately 1 slices are missing."},
        {"a gap of twelve slices",
         [](const test::TempDir& d) {
             // Leaves 0 to 3 and 16 to 19, two blocks of 4, with the 12 positions from 4 to 15
             // between them.
             return WriteSlices(d, Slices(20), [](int i) { return i < 4 || i >= 16; });
         },
         "PACS supplied an incomplete DICOM series: 4 frames are available and "
         "approximately 12 slices are missing."},
        {"a scout of another size beside the stack",
         [](const test::TempDir& d) {
             auto stack = WriteSlices(d, Slices(12));
             phantom::CtSeriesSpec scout = Slices(1, 16);
             // The file name starts with the series UID, so a UID of its own also keeps the
             // scout's file apart from slice 0 of the stack.
             scout.seriesInstanceUID = "1.2.826.0.1.3680043.9.7001.1";
             auto extra = WriteSlices(d, scout);
             stack.insert(stack.end(), extra.begin(), extra.end());
             return stack;
         },
         "PACS supplied an incomplete DICOM series: 12 frames are available and "
         "approximately 1 slices are missing."},
        {"every slice doubled",
         [](const test::TempDir& d) {
             // 6 slices written twice make 12 frames, and all 6 positions are repeated.
             return WriteRepeatedSlices(d, Slices(6), [](int) { return true; });
         },
         "PACS supplied an inconsistent DICOM series: 12 frames are available and 6 "
         "slice positions are duplicated."},
        {"one position repeated",
         [](const test::TempDir& d) {
             // Only slice 6 is written again: 12 + 1 = 13 frames and one repeated position.
             return WriteRepeatedSlices(d, Slices(12), [](int i) { return i == 6; });
         },
         "PACS supplied an inconsistent DICOM series: 13 frames are available and 1 "
         "slice positions are duplicated."},
        {"an enhanced file with one position repeated",
         [](const test::TempDir& d) { return WriteEnhancedFile(d, Joined(Positions(60), {30})); },
         "PACS supplied an inconsistent DICOM series: 61 frames are available and 1 "
         "slice positions are duplicated."},
        {"an enhanced file whose last position repeats",
         [](const test::TempDir& d) { return WriteEnhancedFile(d, Joined(Positions(59), {58})); },
         "PACS supplied an inconsistent DICOM series: 60 frames are available and 1 "
         "slice positions are duplicated."},
        {"an enhanced file with a gap of one and a half spacings",
         [](const test::TempDir& d) {
             // The frames lie at 0 to 29 and at 30.5 to 59.5, so the step from 29 to 30.5 is 1.5
             // spacings and fits no whole number of missing slices. The expected text counts one
             // block of 30 as available and the other 30 frames as missing.
             return WriteEnhancedFile(d, Joined(Positions(30), Shifted(Positions(30), 30.5)));
         },
         "PACS supplied an incomplete DICOM series: 30 frames are available and "
         "approximately 30 slices are missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so no files are left over from the one before.
        test::TempDir dir;
        try {
            LoadDownloadedDicomSeries(c.files(dir), "series-1");
            // Reached only when nothing was thrown; without it a faulty series that loads would
            // pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const IncompleteDicomSeriesError& error) {
            // The handler takes the base type by reference, so the inconsistent series' error
            // arrives here too and what() still gives its own text. An exception of another type
            // leaves the test and fails it.
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(LoadDownloadedDicomSeries, NamesTheCountsInItsMessage) {
    EXPECT_EQ(FormatIncompleteSeriesMessage(199, 1),
              "PACS supplied an incomplete DICOM series: 199 frames are available and "
              "approximately 1 slices are missing.");
    const IncompleteDicomSeriesError original(120, 120);
    // An exception may be copied while it is thrown, so the copy must keep both the counts and the
    // text.
    const IncompleteDicomSeriesError copy = original;
    EXPECT_EQ(copy.availableFrames(), 120u);
    EXPECT_STREQ(copy.what(), original.what());

    // Repeated positions leave no slice missing: only the frames and the repeats are counted.
    const InconsistentDicomSeriesError repeated(61, 1);
    EXPECT_EQ(repeated.availableFrames(), 61u);
    // Code that handles only the base type reads 0 missing frames here, and the repeats are told
    // apart by duplicatedPositions.
    EXPECT_EQ(repeated.estimatedMissingFrames(), 0u);
    EXPECT_EQ(repeated.duplicatedPositions(), 1u);
    EXPECT_EQ(std::string(repeated.what()), FormatInconsistentSeriesMessage(61, 1));
}

TEST(LoadDownloadedDicomSeries, ReportsFilesThatAreNotDicomAsErrors) {
    test::TempDir dir;
    // Three good slices come first, to show that one unreadable file fails the whole load instead
    // of being skipped.
    auto files = WriteSlices(dir, Slices(3));
    std::ofstream(dir / "junk.dcm", std::ios::binary) << "not a DICOM file at all";
    files.push_back((dir / "junk.dcm").string());
    EXPECT_THROW(LoadDownloadedDicomSeries(files, "s"), std::runtime_error);
    // An empty list is an error as well, not a result without an image.
    EXPECT_THROW(LoadDownloadedDicomSeries({}, "s"), std::runtime_error);
}

}  // namespace
}  // namespace velk
