// The image the reader builds: voxel type, rescale, inversion, geometry and window.

#include "dicom_test_files.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <dcmtk/dcmdata/dcvrobow.h>
#include <gtest/gtest.h>

namespace velk::img {
namespace {

// Writes slices with chosen attributes, runs them through DicomSeriesReader and checks the
// resulting Image. LoadOne serves the tests that need a single slice; the others write several
// files and drive the reader themselves, since slice spacing and a type shared by a block need
// more than one. In both cases analyzeInputFiles comes before loadImages, and the image is taken
// from output 0 afterwards. Expected values rest on the samples being their own index in a slice
// of three columns and four rows.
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
    // Carries the bit pattern whichever way pixelRepresentation reads it: 40000 is cast to -25536,
    // and unsigned data reads the same bits as 40000 again, so the rescaled value is 40000 - 1024
    // = 38976.
    std::int16_t raw;  // stored at index (1, 2); the other samples are their index
    PixelType type;
    double value;  // at index (1, 2)
};

TEST(DicomImageOutput, VoxelTypeAndRescaleFollowTheTable) {
    // The type follows from the rescaled values: -31000 - 1024 = -32024 still fits int16, while
    // -32000 - 1024 = -33024 lies below its minimum of -32768 and calls for float32. A fractional
    // slope calls for it too, as 7 x 0.5 = 3.5.
    const std::vector<TypeCase> cases = {
        {"signed raw", 1, 16, "1", "0", 7, PixelType::Int16, 7},
        {"unsigned raw", 0, 16, "1", "0", 7, PixelType::UInt16, 7},
        {"unsigned 8 bits stored", 0, 8, "1", "0", 7, PixelType::UInt8, 7},
        {"integral rescale that fits", 0, 12, "1", "-1024", 7, PixelType::Int16, -1017},
        // The stored bits could reach past int16 once rescaled; the values present do not.
        {"signed 16 bits with intercept -1024", 1, 16, "1", "-1024", -31000, PixelType::Int16,
         -32024},
        {"unsigned 16 bits with intercept -1024", 0, 16, "1", "-1024", 7, PixelType::Int16, -1017},
        {"rescaled value below int16", 1, 16, "1", "-1024", -32000, PixelType::Float32, -33024},
        {"rescaled value above int16", 0, 16, "1", "-1024", static_cast<std::int16_t>(40000),
         PixelType::Float32, 38976},
        {"fractional slope", 1, 16, "0.5", "0", 7, PixelType::Float32, 3.5},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::DicomSlice slice;
        slice.pixelRepresentation = c.pixelRepresentation;
        slice.bitsStored = c.bitsStored;
        slice.slope = c.slope;
        slice.intercept = c.intercept;
        slice.pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        // Column 1 of row 2 is sample 2 x 3 + 1 = 7.
        slice.pixels[7] = c.raw;
        const ImagePtr image = LoadOne(dir, slice);
        EXPECT_EQ(image->pixelType(), c.type);
        EXPECT_DOUBLE_EQ(image->valueAtIndex(1, 2, 0), c.value);
        // The last sample, 3 x 3 + 2 = 11, keeps its index as raw value and shows that the rescale
        // also holds away from the special one: with slope 0.5 it is 5.5.
        EXPECT_DOUBLE_EQ(image->valueAtIndex(2, 3, 0),
                         std::stod(c.slope) * 11 + std::stod(c.intercept));
    }
}

// The first pass writes int16; the slice whose value does not fit makes the whole block float32,
// every slice read again with its exact values.
TEST(DicomImageOutput, OneSliceBeyondInt16MakesTheWholeBlockFloat32) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        test::DicomSlice s;
        s.z = i;
        s.intercept = "-1024";
        s.pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        // Only the middle slice leaves the int16 range, so there is a slice before it and one
        // after it whose values must survive the change of type.
        if (i == 1) s.pixels[7] = -32000;
        paths.push_back((dir / ("s" + std::to_string(i))).string());
        test::WriteDicomSlice(paths.back(), s);
    }
    DicomSeriesReader reader(paths);
    reader.analyzeInputFiles();
    reader.loadImages();
    const Image& image = *reader.output(0).image;
    EXPECT_EQ(image.pixelType(), PixelType::Float32);
    // Slices 0 and 2 hold ordinary values, 7 - 1024 and 11 - 1024. Float32 represents integers of
    // this size exactly, so exact comparison is fine.
    EXPECT_EQ(image.valueAtIndex(1, 2, 0), -1017);
    EXPECT_EQ(image.valueAtIndex(1, 2, 1), -33024);
    EXPECT_EQ(image.valueAtIndex(2, 3, 2), -1013);
}

TEST(DicomImageOutput, GeometryComesFromSpacingPositionsAndMeanGap) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        test::DicomSlice s;
        // Positions 5, 7.5 and 10 give a mean gap of 2.5 and put the origin at z = 5.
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
    // The window is optional and is dereferenced next.
    ASSERT_TRUE(image.voiWindow());
    EXPECT_EQ(*image.voiWindow(), (VoiWindow{40, 400}));
}

// Some converters write what they do not know with the unknown VR; the values are still there.
TEST(DicomImageOutput, PositionOrientationAndSpacingOfTheUnknownVrAreRead) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        test::DicomSlice s;
        s.z = 5.0 + 2.5 * i;
        paths.push_back((dir / ("s" + std::to_string(i))).string());
        test::WriteDicomSlice(paths.back(), s);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(paths.back().c_str()).good());
        DcmDataset& d = *file.getDataset();
        // Each element is replaced by one with the same tag and the same text, stored as plain
        // bytes under VR UN.
        for (const DcmTagKey& tag :
             {DCM_ImagePositionPatient, DCM_ImageOrientationPatient, DCM_PixelSpacing}) {
            OFString text;
            // The text is copied out first, because the insert below deletes the element it comes
            // from.
            ASSERT_TRUE(d.findAndGetOFStringArray(tag, text).good());
            auto* unknown = new DcmOtherByteOtherWord(DcmTag(tag, EVR_UN));
            unknown->putUint8Array(reinterpret_cast<const Uint8*>(text.c_str()), text.length());
            // The flag replaces the existing element; once inserted, the new one belongs to the
            // dataset and must not be deleted here.
            ASSERT_TRUE(d.insert(unknown, true).good());
        }
        // The syntax must be an explicit VR one: implicit VR does not store the VR, so UN would be
        // lost and a reader would look up the usual one by tag.
        ASSERT_TRUE(file.saveFile(paths.back().c_str(), EXS_LittleEndianExplicit).good());
    }
    DicomSeriesReader reader(paths);
    reader.analyzeInputFiles();
    reader.loadImages();
    ASSERT_EQ(reader.numberOfOutputs(), 1u);
    const Image& image = *reader.output(0).image;
    EXPECT_EQ(image.geometry().origin(), (Vec3{10, 20, 5}));
    EXPECT_EQ(image.geometry().spacing(), (Vec3{0.25, 0.5, 2.5}));
    EXPECT_EQ(image.dims(), (ImageGeometry::Dims{3, 4, 2}));
}

TEST(DicomImageOutput, Monochrome1IsInvertedWithItsWindow) {
    test::TempDir dir;
    test::DicomSlice slice;
    slice.photometric = "MONOCHROME1";
    slice.pixelRepresentation = 0;
    // Twelve stored bits make 4095 the largest value, and inversion maps v to 4095 - v.
    slice.bitsStored = 12;
    slice.window = "1000/500";
    const ImagePtr image = LoadOne(dir, slice);
    EXPECT_EQ(image->pixelType(), PixelType::UInt16);
    EXPECT_EQ(image->valueAtIndex(0, 0, 0), 4095.0);
    EXPECT_EQ(image->valueAtIndex(1, 2, 0), 4095.0 - 7);
    // The centre is mirrored like a voxel, 4095 - 1000 = 3095, while the width of 500 is a
    // distance and stays.
    EXPECT_EQ(*image->voiWindow(), (VoiWindow{3095, 500}));
}

}  // namespace
}  // namespace velk::img
