// Images of one bit per pixel, which the reader unpacks to one byte per pixel.

#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velk::img {
namespace {

// Nine pixels are no multiple of eight, so the three frames start at bits 0, 9 and 18: byte 0 bit
// 0, byte 1 bit 1 and byte 2 bit 2.
constexpr int kRows = 3;
constexpr int kColumns = 3;

// Pixel i of the file (frames one after another) is set when i is a multiple of 3 or 4.
bool IsSet(int i) {
    // The pattern repeats every 12 pixels, not every 9, so the three frames differ and a frame
    // unpacked from another's offset shows up.
    return i % 3 == 0 || i % 4 == 0;
}

// 3 x 3 frames: 9 bits each, so every frame but the first starts inside a byte.
void WriteBitPacked(const std::filesystem::path& path, int frames, int framesStored,
                    const std::string& photometric) {
    DcmFileFormat file;
    DcmDataset& d = *file.getDataset();
    char sop[100];
    d.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    d.putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(sop));
    d.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7000.3");
    d.putAndInsertUint16(DCM_Rows, kRows);
    d.putAndInsertUint16(DCM_Columns, kColumns);
    d.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d.putAndInsertString(DCM_PhotometricInterpretation, photometric.c_str());
    d.putAndInsertUint16(DCM_BitsAllocated, 1);
    d.putAndInsertUint16(DCM_BitsStored, 1);
    d.putAndInsertUint16(DCM_HighBit, 0);
    d.putAndInsertUint16(DCM_PixelRepresentation, 0);
    d.putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
    // The header declares `frames` while the pixel data holds `framesStored`; passing fewer stored
    // than declared makes a file that ends too early.
    const int pixels = kRows * kColumns * framesStored;
    // Rounds up to whole bytes: 27 pixels give 34 / 8 = 4 bytes, the spare bits staying 0.
    std::vector<Uint8> packed((pixels + 7) / 8, 0);
    for (int i = 0; i < pixels; ++i)
        if (IsSet(i)) packed[i / 8] = static_cast<Uint8>(packed[i / 8] | (1 << (i % 8)));
    d.putAndInsertUint8Array(DCM_PixelData, packed.data(), packed.size());
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
}

TEST(DicomBitPacked, EveryFrameIsUnpackedFromItsOwnBitOnward) {
    for (const std::string photometric : {"MONOCHROME2", "MONOCHROME1"}) {
        SCOPED_TRACE(photometric);
        test::TempDir dir;
        WriteBitPacked(dir / "mask", 3, 3, photometric);
        DicomSeriesReader reader({(dir / "mask").string()});
        reader.analyzeInputFiles();
        reader.loadImages();
        ASSERT_EQ(reader.numberOfOutputs(), 1u);
        const Image& image = *reader.output(0).image;
        EXPECT_EQ(image.pixelType(), PixelType::UInt8);
        ASSERT_EQ(image.dims(), (ImageGeometry::Dims{kColumns, kRows, 3}));
        // MONOCHROME1 shows its lowest value as white, so the expected value flips and a set bit
        // reads as 0.
        const bool inverted = photometric == "MONOCHROME1";
        // Columns run fastest, then rows, then frames: i = 14 is x 2, y 1, z 1. It is a multiple
        // of neither 3 nor 4, so it reads 0, or 1 when inverted.
        for (int i = 0; i < kRows * kColumns * 3; ++i) {
            const int x = i % kColumns;
            const int y = (i / kColumns) % kRows;
            const int z = i / (kColumns * kRows);
            EXPECT_EQ(image.valueAtIndex(x, y, z), IsSet(i) != inverted ? 1 : 0) << "pixel " << i;
        }
    }
}

TEST(DicomBitPacked, FramesPastThePackedBitsAreTruncatedData) {
    test::TempDir dir;
    // 4 frames need 36 bits, 5 bytes; 3 frames' 27 bits fill 4.
    WriteBitPacked(dir / "mask", 4, 3, "MONOCHROME2");
    DicomSeriesReader reader({(dir / "mask").string()});
    try {
        // The refusal has to come from the scan, before any call to loadImages().
        reader.analyzeInputFiles();
        ADD_FAILURE() << "the scan let it pass";
    } catch (const DicomReadError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot read DICOM file " + (dir / "mask").string() + ": truncated pixel data");
    }
}

}  // namespace
}  // namespace velk::img
