// The image the reader builds: voxel type, rescale, inversion, geometry and window.

#include "dicom_test_files.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace velk::img {
namespace {

ImagePtr LoadOne(const test::TempDir& dir, const test::DicomSlice& slice) {
    test::WriteDicomSlice(dir / "one", slice);
    DicomSeriesReader reader({(dir / "one").string()});
    reader.analyzeInputFiles();
    reader.loadImages();
    return reader.output(0).image;
}

struct TypeCase {
    std::string name;
    int pixelRepresentation;
    int bitsStored;
    std::string slope;
    std::string intercept;
    PixelType type;
    double firstValue;  // of raw sample 7 at index (1, 2)
};

TEST(DicomImageOutput, VoxelTypeAndRescaleFollowTheTable) {
    const std::vector<TypeCase> cases = {
        {"signed raw", 1, 16, "1", "0", PixelType::Int16, 7},
        {"unsigned raw", 0, 16, "1", "0", PixelType::UInt16, 7},
        {"unsigned 8 bits stored", 0, 8, "1", "0", PixelType::UInt8, 7},
        {"integral rescale that fits", 0, 12, "1", "-1024", PixelType::Int16, -1017},
        {"integral rescale that does not fit", 0, 16, "1", "-1024", PixelType::Float32, -1017},
        {"fractional slope", 1, 16, "0.5", "0", PixelType::Float32, 3.5},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::DicomSlice slice;
        slice.pixelRepresentation = c.pixelRepresentation;
        slice.bitsStored = c.bitsStored;
        slice.slope = c.slope;
        slice.intercept = c.intercept;
        const ImagePtr image = LoadOne(dir, slice);
        EXPECT_EQ(image->pixelType(), c.type);
        EXPECT_DOUBLE_EQ(image->valueAtIndex(1, 2, 0), c.firstValue);
    }
}

TEST(DicomImageOutput, GeometryComesFromSpacingPositionsAndMeanGap) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        test::DicomSlice s;
        s.z = 5.0 + 2.5 * i;
        s.window = "40/400";
        const auto path = dir / ("s" + std::to_string(i));
        test::WriteDicomSlice(path, s);
        paths.push_back(path.string());
    }
    DicomSeriesReader reader(paths);
    reader.analyzeInputFiles();
    reader.loadImages();
    const Image& image = *reader.output(0).image;
    // PixelSpacing is row spacing \ column spacing: x takes the second value.
    EXPECT_EQ(image.geometry().spacing(), (Vec3{0.25, 0.5, 2.5}));
    EXPECT_EQ(image.geometry().origin(), (Vec3{10, 20, 5}));
    EXPECT_EQ(image.dims(), (ImageGeometry::Dims{3, 4, 3}));
    ASSERT_TRUE(image.voiWindow());
    EXPECT_EQ(*image.voiWindow(), (VoiWindow{40, 400}));
}

TEST(DicomImageOutput, Monochrome1IsInvertedWithItsWindow) {
    test::TempDir dir;
    test::DicomSlice slice;
    slice.photometric = "MONOCHROME1";
    slice.pixelRepresentation = 0;
    slice.bitsStored = 12;
    slice.window = "1000/500";
    const ImagePtr image = LoadOne(dir, slice);
    EXPECT_EQ(image->pixelType(), PixelType::UInt16);
    EXPECT_EQ(image->valueAtIndex(0, 0, 0), 4095.0);
    EXPECT_EQ(image->valueAtIndex(1, 2, 0), 4095.0 - 7);
    EXPECT_EQ(*image->voiWindow(), (VoiWindow{3095, 500}));
}

}  // namespace
}  // namespace velk::img
