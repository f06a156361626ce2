// Every file of the pydicom corpus, decoded or refused exactly as the committed table says.

#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "storage/FileDigest.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace velk::img {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = "/usr/lib/python3/dist-packages/pydicom/data/test_files";
const fs::path kTable = fs::path(VELK_SOURCE_DIR) / "tests/imaging/dicom/dicom_corpus_table.tsv";

// Hashes the voxel bytes alone; type and dims are not part of the digest, so OutcomeOf writes them
// beside it.
std::string DigestOf(const Image& image) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(image.data()), image.byteCount(), digest);
    return ToLowerHex(digest, sizeof(digest));
}

// One line: the file, then "decoded" with type, dims and digest, or "refused" with the cause.
std::string OutcomeOf(const fs::path& file) {
    const std::string relative = fs::relative(file, kCorpus).string();
    // A refusal while scanning or while loading gives the same kind of line. Other exception types
    // are not caught here and fail the test.
    try {
        DicomSeriesReader reader({file.string()});
        reader.analyzeInputFiles();
        reader.loadImages();
        std::ostringstream line;
        line << relative << "\tdecoded";
        // Each output adds a tab-separated field of its own, so one file can yield several.
        for (std::size_t i = 0; i < reader.numberOfOutputs(); ++i) {
            const Image& image = *reader.output(i).image;
            line << '\t' << pixelTypeName(image.pixelType()) << ' ' << image.dims()[0] << 'x'
                 << image.dims()[1] << 'x' << image.dims()[2] << ' ' << DigestOf(image);
        }
        return line.str();
    } catch (const DicomReadError& error) {
        std::string cause = error.what();
        const std::string prefix = "Cannot read DICOM file " + file.string() + ": ";
        // Strips the prefix only where the message starts with it, which keeps the absolute path
        // out of the table; other messages stay whole.
        if (cause.rfind(prefix, 0) == 0) cause = cause.substr(prefix.size());
        return relative + "\trefused\t" + cause;
    }
}

std::string CorpusTable() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no specified order, so sorting keeps the table comparable between
    // runs.
    std::sort(files.begin(), files.end());
    std::string table;
    // Each file gets its own reader, so no two corpus files can be joined into one series.
    for (const auto& file : files) table += OutcomeOf(file) + '\n';
    return table;
}

TEST(DicomCorpus, EveryFileDecodesOrIsRefusedAsTheTableSays) {
    // Stops here if the directory is absent, as the iterator in CorpusTable() would throw.
    ASSERT_TRUE(fs::is_directory(kCorpus)) << "python3-pydicom is not installed";
    const std::string table = CorpusTable();
    // Set to a path, the variable saves the actual table there. This happens before the
    // comparison, so the table is written even when the test then fails.
    if (const char* out = std::getenv("VELK_WRITE_DICOM_CORPUS_TABLE")) {
        test::WriteFileText(out, table);
    }
    EXPECT_EQ(table, test::ReadFileText(kTable));
}

}  // namespace
}  // namespace velk::img
