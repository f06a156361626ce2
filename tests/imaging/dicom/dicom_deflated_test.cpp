// Deflated datasets read as their explicit little endian twins, with the values the reader keeps
// on disk loaded again from the deflated stream.

#include "dicom_test_files.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace velk::img {
namespace {

namespace fs = std::filesystem;

std::vector<std::byte> VoxelsOf(const fs::path& file) {
    DicomSeriesReader reader({file.string()});
    reader.analyzeInputFiles();
    reader.loadImages();
    const Image& image = *reader.output(0).image;
    EXPECT_EQ(image.dims()[0], 64);
    EXPECT_EQ(image.dims()[2], 2);
    return {image.data(), image.data() + image.buffer()->size()};
}

// Pixel data of 16 KiB after a sequence of undefined length whose item holds a 5000-byte value:
// both outlast what the scan keeps in memory, so each is skipped and its successor found by offset.
TEST(DicomDeflated, ReadsAsItsExplicitLittleEndianTwin) {
    test::TempDir dir;
    const fs::path plain = dir / "plain.dcm";
    test::DicomSlice slice;
    slice.rows = 64;
    slice.columns = 64;
    slice.frames = 2;
    test::WriteDicomSlice(plain, slice);

    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(plain.c_str()).good());
    DcmItem* item = nullptr;
    ASSERT_TRUE(
        file.getDataset()->findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2).good());
    const std::vector<Uint8> document(5000, 0x5A);
    ASSERT_TRUE(item->putAndInsertUint8Array(DCM_EncapsulatedDocument, document.data(),
                                             static_cast<unsigned long>(document.size()))
                    .good());
    const fs::path explicitLittleEndian = dir / "explicit.dcm";
    const fs::path deflated = dir / "deflated.dcm";
    ASSERT_TRUE(
        file.saveFile(explicitLittleEndian.c_str(), EXS_LittleEndianExplicit, EET_UndefinedLength)
            .good());
    ASSERT_TRUE(
        file.saveFile(deflated.c_str(), EXS_DeflatedLittleEndianExplicit, EET_UndefinedLength)
            .good());
    DcmFileFormat written;
    ASSERT_TRUE(written.loadFile(deflated.c_str()).good());
    ASSERT_EQ(written.getDataset()->getOriginalXfer(), EXS_DeflatedLittleEndianExplicit);

    const std::vector<std::byte> expected = VoxelsOf(explicitLittleEndian);
    std::vector<std::byte> counted(expected.size());
    for (std::size_t i = 0; i < counted.size(); i += 2) {
        const std::int16_t value = static_cast<std::int16_t>(i / 2);
        std::memcpy(&counted[i], &value, sizeof(value));
    }
    EXPECT_EQ(expected, counted);
    EXPECT_EQ(VoxelsOf(deflated), expected);
}

}  // namespace
}  // namespace velk::img
