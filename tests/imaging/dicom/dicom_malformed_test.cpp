// Files the reader must refuse with an error naming them, without taking the process down.

#include "dicom_test_files.h"
#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace velk::img {
namespace {

namespace fs = std::filesystem;

struct MalformedCase {
    std::string name;
    std::function<void(const fs::path&)> write;
    std::string cause;
};

void WriteTruncated(const fs::path& path) {
    test::DicomSlice slice;
    slice.rows = 64;
    slice.columns = 64;
    test::WriteDicomSlice(path, slice);
    fs::resize_file(path, fs::file_size(path) - 100);
}

// A small file whose header claims size x size x frames voxels.
void WriteClaiming(const fs::path& path, int size, int frames) {
    test::DicomSlice slice;
    slice.frames = 1;
    test::WriteDicomSlice(path, slice);
    DcmFileFormat file;
    file.loadFile(path.c_str());
    file.getDataset()->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(size));
    file.getDataset()->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(size));
    file.getDataset()->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
}

TEST(DicomMalformed, EachIsAnErrorNamingTheFile) {
    const std::vector<MalformedCase> cases = {
        {"truncated pixel data", WriteTruncated, "I/O suspension or premature end of stream"},
        {"garbage",
         [](const fs::path& p) { test::WriteFileText(p, std::string(3000, '\x7f') + "junk"); },
         "I/O suspension or premature end of stream"},
        {"header claiming a huge image", [](const fs::path& p) { WriteClaiming(p, 65535, 100000); },
         "image too large to hold"},
        {"header larger than its pixel data", [](const fs::path& p) { WriteClaiming(p, 1000, 1); },
         "truncated pixel data"},
        {"header claiming a billion one-pixel frames",
         [](const fs::path& p) { WriteClaiming(p, 1, 1000000000); }, "truncated pixel data"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path bad = dir / "bad.dcm";
        c.write(bad);
        DicomSeriesReader reader({bad.string()});
        try {
            reader.analyzeInputFiles();
            reader.loadImages();
            ADD_FAILURE() << "no error";
        } catch (const DicomReadError& error) {
            EXPECT_EQ(error.path(), bad.string());
            EXPECT_EQ(std::string(error.what()),
                      "Cannot read DICOM file " + bad.string() + ": " + c.cause);
        }
    }
}

TEST(DicomMalformed, OneBadFileFailsTheLoadAndLeavesNoImage) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        test::DicomSlice s;
        s.z = i;
        paths.push_back((dir / std::to_string(i)).string());
        test::WriteDicomSlice(paths.back(), s);
    }
    DicomSeriesReader reader(paths);
    reader.analyzeInputFiles();
    WriteTruncated(paths[5]);
    EXPECT_THROW(reader.loadImages(), DicomReadError);
    EXPECT_EQ(reader.output(0).image, nullptr);
}

}  // namespace
}  // namespace velk::img
