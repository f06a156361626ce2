// Deflated datasets read as their explicit little endian twins, values the reader keeps on disk
// included.

#include "dicom_test_files.h"
#include "imaging/dicom/DicomFileLoad.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "imaging/dicom/ReloadableInputFileStream.h"
#include "testsupport/TempDir.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velk::img {
namespace {

namespace fs = std::filesystem;

const std::vector<Uint8> kDocument(5000, 0x5A);

struct Twins {
    fs::path explicitLittleEndian;
    fs::path deflated;
};

// Two frames of 64 x 64 samples counting up from 0 (16 KiB) after a sequence of undefined length
// whose item holds a 5000-byte document: both are longer than the scan keeps in memory, so each
// is skipped and what follows it found past it.
Twins WriteTwins(const fs::path& dir) {
    test::DicomSlice slice;
    slice.rows = 64;
    slice.columns = 64;
    slice.frames = 2;
    const Twins twins{dir / "explicit.dcm", dir / "deflated.dcm"};
    const fs::path written = dir / "slice.dcm";
    test::WriteDicomSlice(written, slice);
    DcmFileFormat file;
    DcmItem* item = nullptr;
    if (file.loadFile(written.c_str()).bad() ||
        file.getDataset()->findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2).bad() ||
        item->putAndInsertUint8Array(DCM_EncapsulatedDocument, kDocument.data(),
                                     static_cast<unsigned long>(kDocument.size()))
            .bad() ||
        file.saveFile(twins.explicitLittleEndian.c_str(), EXS_LittleEndianExplicit,
                      EET_UndefinedLength)
            .bad() ||
        file.saveFile(twins.deflated.c_str(), EXS_DeflatedLittleEndianExplicit, EET_UndefinedLength)
            .bad())
        throw std::runtime_error("cannot write the twins");
    return twins;
}

std::vector<Uint16> CountingSamples() {
    std::vector<Uint16> samples(64 * 64 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<Uint16>(i);
    return samples;
}

std::vector<std::byte> VoxelsOf(const fs::path& file) {
    DicomSeriesReader reader({file.string()});
    reader.analyzeInputFiles();
    reader.loadImages();
    const Image& image = *reader.output(0).image;
    return {image.data(), image.data() + image.byteCount()};
}

TEST(DicomDeflated, ReadsAsItsExplicitLittleEndianTwin) {
    test::TempDir dir;
    const Twins twins = WriteTwins(dir.path());
    const std::vector<Uint16> samples = CountingSamples();
    std::vector<std::byte> counted(samples.size() * sizeof(Uint16));
    std::memcpy(counted.data(), samples.data(), counted.size());
    EXPECT_EQ(VoxelsOf(twins.explicitLittleEndian), counted);
    EXPECT_EQ(VoxelsOf(twins.deflated), counted);
}

// Once every long value has been skipped, a deflated dataset is read into memory, so asking for a
// value does not inflate the dataset again; other datasets keep theirs on disk.
TEST(DicomDeflated, LoadedDatasetHoldsItsLongValuesInMemory) {
    test::TempDir dir;
    const Twins twins = WriteTwins(dir.path());
    for (const auto& [path, inMemory] :
         {std::pair{twins.deflated, true}, std::pair{twins.explicitLittleEndian, false}}) {
        SCOPED_TRACE(path.filename().string());
        DcmFileFormat file;
        LoadDicomFile(file, path.string(), 4096);
        DcmElement* pixels = nullptr;
        ASSERT_TRUE(file.getDataset()->findAndGetElement(DCM_PixelData, pixels).good());
        EXPECT_EQ(pixels->valueLoaded(), inMemory);
    }
}

// Values kept on disk behind the inflate filter load by inflating the dataset again up to them.
TEST(ReloadableInputFileStream, ValuesKeptOnDiskOfADeflatedDatasetLoadAsWritten) {
    test::TempDir dir;
    const Twins twins = WriteTwins(dir.path());
    ReloadableInputFileStream stream(twins.deflated.c_str());
    DcmFileFormat file;
    file.transferInit();
    ASSERT_TRUE(file.read(stream, EXS_Unknown, EGL_noChange, 4096).good());
    file.transferEnd();
    DcmDataset& dataset = *file.getDataset();
    ASSERT_EQ(dataset.getOriginalXfer(), EXS_DeflatedLittleEndianExplicit);
    EXPECT_TRUE(stream.inflates());

    DcmItem* item = nullptr;
    DcmElement* document = nullptr;
    DcmElement* pixels = nullptr;
    ASSERT_TRUE(dataset.findAndGetSequenceItem(DCM_ReferencedImageSequence, item).good());
    ASSERT_TRUE(item->findAndGetElement(DCM_EncapsulatedDocument, document).good());
    ASSERT_TRUE(dataset.findAndGetElement(DCM_PixelData, pixels).good());
    EXPECT_FALSE(document->valueLoaded());
    EXPECT_FALSE(pixels->valueLoaded());

    Uint8* documentBytes = nullptr;
    Uint16* samples = nullptr;
    ASSERT_TRUE(document->getUint8Array(documentBytes).good());
    ASSERT_TRUE(pixels->getUint16Array(samples).good());
    EXPECT_EQ(std::vector<Uint8>(documentBytes, documentBytes + document->getLength()), kDocument);
    EXPECT_EQ(std::vector<Uint16>(samples, samples + pixels->getLength() / 2), CountingSamples());
}

}  // namespace
}  // namespace velk::img
