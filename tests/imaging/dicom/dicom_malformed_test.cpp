// Files the reader must refuse with an error naming them, without taking the process down.

#include "dicom_corpus_edits.h"
#include "dicom_test_files.h"
#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

namespace velk::img {
namespace {

namespace fs = std::filesystem;
using test::DatasetEdit;
using test::EditedCorpusFile;
using test::kCorpus;
using test::WithFirstFragment;

const fs::path kFuzzRegressions = fs::path(VELK_SOURCE_DIR) / "fuzz/regressions";

struct MalformedCase {
    std::string name;
    std::function<void(const fs::path&)> write;
    std::string cause;
};

// Reads the file as a series of one; the error must name it and give cause. With byTheScan the
// header scan must already refuse it, before any image buffer is sized by its header.
void ExpectRefused(const fs::path& file, const std::string& cause, bool byTheScan = false) {
    DicomSeriesReader reader({file.string()});
    try {
        reader.analyzeInputFiles();
        if (byTheScan) {
            ADD_FAILURE() << "the scan let it pass";
            return;
        }
        reader.loadImages();
        ADD_FAILURE() << "no error";
    } catch (const DicomReadError& error) {
        EXPECT_EQ(error.path(), file.string());
        EXPECT_EQ(std::string(error.what()),
                  "Cannot read DICOM file " + file.string() + ": " + cause);
    }
}

void ExpectEachRefused(const std::vector<MalformedCase>& cases, bool byTheScan = false) {
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path bad = dir / "bad.dcm";
        c.write(bad);
        ExpectRefused(bad, c.cause, byTheScan);
    }
}

void WriteTruncated(const fs::path& path) {
    test::DicomSlice slice;
    slice.rows = 64;
    slice.columns = 64;
    test::WriteDicomSlice(path, slice);
    fs::resize_file(path, fs::file_size(path) - 100);
}

// Rewrites a file after edit.
void EditedFile(const fs::path& path, const DatasetEdit& edit) {
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    edit(*file.getDataset());
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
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

DatasetEdit ClaimingSize(int rows, int columns) {
    return [=](DcmDataset& dataset) {
        dataset.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
        dataset.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
    };
}

DatasetEdit ClaimingFrames(int frames) {
    return [=](DcmDataset& dataset) {
        dataset.putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
    };
}

// Writes a 16-bit big endian value at the marker's offset (the marker's two bytes included).
test::CodestreamEdit PatchAfterMarker(Uint8 marker, std::size_t offset, int value) {
    return [=](std::vector<Uint8>& code) {
        for (std::size_t i = 0; i + offset + 1 < code.size(); ++i) {
            if (code[i] != 0xFF || code[i + 1] != marker) continue;
            code[i + offset] = static_cast<Uint8>(value >> 8);
            code[i + offset + 1] = static_cast<Uint8>(value & 0xFF);
            return;
        }
        FAIL() << "no marker";
    };
}

// The codestream cut to fraction of its length, then closed with an end-of-codestream marker.
test::CodestreamEdit CutAndClosed(double fraction) {
    return [=](std::vector<Uint8>& code) {
        code.resize(static_cast<std::size_t>(static_cast<double>(code.size()) * fraction));
        code.insert(code.end(), {0xFF, 0xD9});
    };
}

// Pixel data of one fragment in a transfer syntax we hold no decoder for.
void AsMpeg2Video(DcmDataset& dataset) {
    auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag));
    auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
    const Uint8 bytes[] = {0x00, 0x00, 0x01, 0xB3};
    fragment->putUint8Array(bytes, sizeof(bytes));
    sequence->insert(fragment);
    auto* pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(EXS_MPEG2MainProfileAtMainLevel, nullptr, sequence);
    dataset.insert(pixels, true);
}

TEST(DicomMalformed, EachIsAnErrorNamingTheFile) {
    ExpectEachRefused({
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
    });
}

// Number of Frames decides how much pixel data is read; read by its leading digits, "1A" would
// show one frame of fifteen.
TEST(DicomMalformed, NumberOfFramesThatIsNoWholePositiveNumberIsRefusedByTheScan) {
    std::vector<MalformedCase> cases;
    for (const std::string frames : {"1A", "3.0", "0", "-3", "2\\3", "99999999999"}) {
        cases.push_back({"Number of Frames " + frames,
                         [=](const fs::path& p) {
                             test::DicomSlice slice;
                             slice.frames = 3;
                             test::WriteDicomSlice(p, slice);
                             EditedFile(p, [&](DcmDataset& d) {
                                 d.putAndInsertString(DCM_NumberOfFrames, frames.c_str());
                             });
                         },
                         "invalid number of frames \"" + frames + "\""});
    }
    ExpectEachRefused(cases, /*byTheScan=*/true);
}

TEST(DicomMalformed, NumberOfFramesWithSpacesOrASignIsAWholeNumber) {
    for (const std::string frames : {" 3 ", "+3", "03"}) {
        SCOPED_TRACE(frames);
        test::TempDir dir;
        test::DicomSlice slice;
        slice.frames = 3;
        test::WriteDicomSlice(dir / "m", slice);
        EditedFile(dir / "m", [&](DcmDataset& d) {
            d.putAndInsertString(DCM_NumberOfFrames, frames.c_str());
        });
        DicomSeriesReader reader({(dir / "m").string()});
        reader.analyzeInputFiles();
        reader.loadImages();
        EXPECT_EQ(reader.output(0).image->dims()[2], 3);
    }
}

// A few kilobytes claiming 32768 x 32768 (2 GiB of samples) must not make the reader hold that.
TEST(DicomMalformed, CompressedFramesClaimingMoreThanTheyHoldAreRefusedByTheScan) {
    ASSERT_TRUE(fs::is_directory(kCorpus)) << "python3-pydicom is not installed";
    ExpectEachRefused(
        {
            {"JPEG-LS under a header claiming 32768 x 32768",
             EditedCorpusFile("MR_small_jpeg_ls_lossless.dcm", ClaimingSize(32768, 32768)),
             "JPEG-LS codestream does not match the image header"},
            {"JPEG-LS frame header claiming 32768 rows",
             EditedCorpusFile("MR_small_jpeg_ls_lossless.dcm",
                              WithFirstFragment(PatchAfterMarker(0xF7, 5, 32768))),
             "JPEG-LS codestream does not match the image header"},
            {"JPEG-LS frame header claiming 32768 columns",
             EditedCorpusFile("MR_small_jpeg_ls_lossless.dcm",
                              WithFirstFragment(PatchAfterMarker(0xF7, 7, 32768))),
             "JPEG-LS codestream does not match the image header"},
            {"JPEG under a header claiming 32768 x 32768",
             EditedCorpusFile("JPGExtended.dcm", ClaimingSize(32768, 32768)),
             "JPEG codestream does not match the image header"},
            {"JPEG 2000 under a header claiming 32768 x 32768",
             EditedCorpusFile("MR_small_jp2klossless.dcm", ClaimingSize(32768, 32768)),
             "JPEG 2000 codestream does not match the image header"},
            {"RLE under a header claiming 32768 x 32768",
             EditedCorpusFile("MR_small_RLE.dcm", ClaimingSize(32768, 32768)),
             "truncated pixel data"},
            {"one JPEG-LS fragment for a thousand frames",
             EditedCorpusFile("MR_small_jpeg_ls_lossless.dcm", ClaimingFrames(1000)),
             "truncated pixel data"},
            {"a compressed syntax without a decoder",
             EditedCorpusFile("MR_small_jpeg_ls_lossless.dcm", AsMpeg2Video,
                              EXS_MPEG2MainProfileAtMainLevel),
             "cannot decode MPEG2 Main Profile @ Main Level"},
        },
        /*byTheScan=*/true);
}

// OpenJPEG would decode what is there and fill the rest; a cut codestream is an error instead,
// even when it still ends in an end-of-codestream marker.
TEST(DicomMalformed, CutJpeg2000CodestreamsAreRefused) {
    ASSERT_TRUE(fs::is_directory(kCorpus)) << "python3-pydicom is not installed";
    std::vector<MalformedCase> cases;
    for (const double fraction : {0.3, 0.6, 0.9, 0.99})
        cases.push_back({"cut to " + std::to_string(fraction),
                         EditedCorpusFile("MR_small_jp2klossless.dcm",
                                          WithFirstFragment(CutAndClosed(fraction))),
                         "JPEG 2000 decoding failed"});
    ExpectEachRefused(cases);
}

// Inputs a fuzzer found to crash the process, leak inside the JPEG 2000 decoder or make the
// parser throw past the reader.
TEST(DicomMalformed, FuzzedFilesAreRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"j2k-marker-length-past-end.dcm", "unreadable JPEG 2000 codestream header"},
        {"j2k-fuzzed-crash.dcm", "unreadable JPEG 2000 codestream header"},
        {"j2k-decode-failure-leak.dcm", "JPEG 2000 decoding failed"},
        {"dicom-directory-record-type-out-of-range.dcm", "malformed data element"},
        {"dicom-element-length-past-end.dcm", "I/O suspension or premature end of stream"},
    };
    for (const auto& [file, cause] : cases) {
        SCOPED_TRACE(file);
        ExpectRefused(kFuzzRegressions / file, cause);
    }
}

// Caps this process's address space at what it maps now plus headroom.
void CapAddressSpace(rlim_t headroom) {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const rlim_t cap = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit limit{cap, cap};
    if (!statm || setrlimit(RLIMIT_AS, &limit) != 0) {
        std::cerr << "cannot cap the address space\n";
        std::_Exit(2);
    }
}

// A deflated dataset of a few kilobytes declaring an element of about 2.4 GB: the scan must refuse
// it without reserving that length. The child that reads it can map 1 GiB more than it holds.
TEST(DicomMalformedDeathTest, ElementLongerThanTheFileIsRefusedWithoutABufferOfItsLength) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path file = kFuzzRegressions / "dicom-element-length-past-end.dcm";
    EXPECT_EXIT(
        {
            CapAddressSpace(rlim_t{1} << 30);
            try {
                DicomSeriesReader({file.string()}).analyzeInputFiles();
            } catch (const DicomReadError& error) {
                std::cerr << error.what() << std::endl;
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), ": I/O suspension or premature end of stream\n");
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
