/*
 * Most tests here write a synthetic cache into a temporary folder with phantom::WriteVolumeCache,
 * optionally with one deliberate fault, and load it back through VolumeCacheReader. A load gives
 * either a volume or a LoadError, so tests look at the variant's index (0 or 1) before taking a
 * side, or take the error directly and fail on the exception if it is absent. Voxels are compared
 * with the same phantom functions that describe the written data. Log checks go through the shared
 * CapturedLog, which has to be cleared after the cache is written and before the load. The last
 * two tests call ChunkDecompressor and VolumeCacheStudyDirectory directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "VolumeCacheFixture.h"
#include "storage/ChunkDecompressor.h"
#include "storage/VELKError.h"
#include "storage/VolumeCacheReader.h"
#include "storage/VolumeCacheStudyDirectory.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/VolumeCacheWriter.h"

namespace velk {
namespace {

using phantom::CacheFault;
// The same policy must accept caches with and without digests: the voxel test below has a
// DigestMode::Absent row that has to load.
const ReaderOptions kWorkstation{2147483648ull, Sha256Policy::VerifyWhenPresent};
const std::string kUid = "1.2.826.0.1.3680043.8.498.1";

// Builds a new reader for each call, so no reader state carries over between loads. The default
// uid equals the study a default VolumeCacheSpec is written for; pass another, or an empty one, to
// exercise the identity rule.
CacheLoadResult LoadFrom(const std::filesystem::path& dir, std::string_view uid = kUid) {
    return VolumeCacheReader(test::ManifestSchemaPath(), kWorkstation).Load(dir, uid);
}

// Walks the buffer with x fastest, then y, then z, while at counts bytes rather than voxels. Any
// dtype other than "float32" is taken as int16. The helper returns void because ASSERT macros need
// that, and a failed ASSERT leaves only this helper, not the calling test.
void ExpectEveryVoxel(const VELKVolumeData& v, const phantom::VolumeCacheSpec& spec) {
    const auto [nx, ny, nz] = spec.dimensions;
    const std::size_t voxelBytes = spec.dtype == "float32" ? 4 : 2;
    // This must stop the helper on a mismatch, as the loops below read without a bounds check. The
    // cast comes first so that the product is computed in size_t; 7 x 5 x 9 int16 voxels give 630
    // bytes.
    ASSERT_EQ(v.voxels.size(), static_cast<std::size_t>(nx) * ny * nz * voxelBytes);
    std::size_t at = 0;
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x, at += voxelBytes) {
                if (voxelBytes == 4) {
                    float got;
                    // The buffer holds plain bytes, so memcpy reads the value without breaking
                    // alignment or aliasing rules.
                    std::memcpy(&got, v.voxels.data() + at, 4);
                    // Exact equality is intended even for floats: storing and inflating must give
                    // back the same value, with no tolerance.
                    ASSERT_EQ(got, phantom::Float32Voxel(spec, x, y, z)) << x << y << z;
                } else {
                    std::int16_t got;
                    std::memcpy(&got, v.voxels.data() + at, 2);
                    ASSERT_EQ(got, phantom::Int16Voxel(spec, x, y, z)) << x << y << z;
                }
            }
        }
    }
}

TEST(VolumeCacheReaderTest, LoadsEveryVoxelOfInt16AndFloat32Volumes) {
    // The rows mix wrapper, chunk order and digest form instead of trying each combination.
    // ExtraChunkFile and TrailingBytes are faults that a load must tolerate, so they belong here
    // and not in FailureTable.
    struct Case {
        const char* dtype;
        phantom::ChunkWrapper wrapper;
        bool reversed;
        phantom::DigestMode digests;
        CacheFault fault;
    } cases[] = {
        {"int16", phantom::ChunkWrapper::Gzip, false, phantom::DigestMode::Lowercase,
         CacheFault::None},
        {"float32", phantom::ChunkWrapper::Gzip, true, phantom::DigestMode::Uppercase,
         CacheFault::ExtraChunkFile},
        {"int16", phantom::ChunkWrapper::Zlib, true, phantom::DigestMode::Absent,
         CacheFault::TrailingBytes},
        {"float32", phantom::ChunkWrapper::Zlib, false, phantom::DigestMode::Lowercase,
         CacheFault::None},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        phantom::VolumeCacheSpec spec;
        spec.dtype = c.dtype;
        spec.dimensions = {7, 5, 9};
        // Nine slices in chunks of two make five chunks, the last with a single slice, so a short
        // final chunk is covered too.
        spec.slicesPerChunk = 2;
        spec.wrapper = c.wrapper;
        spec.reverseChunkOrder = c.reversed;
        spec.digests = c.digests;
        spec.fault = c.fault;
        phantom::WriteVolumeCache(dir.path(), spec);
        const CacheLoadResult result = LoadFrom(dir.path());
        // The streamed message is evaluated only when the assertion fails; on success
        // std::get<LoadError> would throw, because the result holds the volume.
        ASSERT_EQ(result.index(), 0u) << std::get<LoadError>(result).message;
        const auto& v = std::get<VELKVolumeData>(result);
        EXPECT_EQ(v.dtype, c.dtype);
        EXPECT_EQ(v.dimensions, (std::array<std::int32_t, 3>{7, 5, 9}));
        EXPECT_EQ(v.spacing, spec.spacing);
        EXPECT_EQ(v.origin, spec.origin);
        EXPECT_EQ(v.direction, spec.direction);
        EXPECT_EQ(v.studyInstanceUID, kUid);
        EXPECT_EQ(v.version, "volume-cache-manifest.v1");
        ExpectEveryVoxel(v, spec);
    }
}

// Chunks larger than the inflate window are told in several runs, each of whole voxels and
// already holding its final bytes when told; together they cover the buffer exactly once.
TEST(VolumeCacheReaderTest, InflatedRunsAreToldInPlaceAndCoverTheBufferOnce) {
    for (const char* dtype : {"int16", "float32"}) {
        test::TempDir dir;
        phantom::VolumeCacheSpec spec;
        spec.dtype = dtype;
        spec.dimensions = {301, 257, 6};  // a chunk of 3 slices: several windows, odd lengths
        spec.slicesPerChunk = 3;
        phantom::WriteVolumeCache(dir.path(), spec);
        // An int16 chunk is 301 x 257 x 3 x 2 = 464142 bytes, a float32 chunk twice that.
        const std::size_t voxelBytes = std::string(dtype) == "float32" ? 4 : 2;

        // Keeps the address that was told and a copy of the bytes at that moment. The copy is what
        // later shows whether the reader changed a run after telling it.
        struct Run {
            const std::byte* first;
            std::vector<std::byte> bytes;
        };
        // The lock lets the callback be called from several threads at once. The arrival order of
        // runs is not relied on either, since they are sorted before the check.
        std::mutex mutex;
        std::vector<Run> runs;
        ReaderOptions options = kWorkstation;
        options.onVoxelsInflated = [&](const std::string& told, const std::byte* voxels,
                                       std::size_t bytes) {
            EXPECT_EQ(told, dtype);
            EXPECT_EQ(bytes % voxelBytes, 0u);
            const std::lock_guard lock(mutex);
            runs.push_back({voxels, std::vector<std::byte>(voxels, voxels + bytes)});
        };
        const CacheLoadResult result =
            VolumeCacheReader(test::ManifestSchemaPath(), options).Load(dir.path(), kUid);
        ASSERT_EQ(result.index(), 0u) << std::get<LoadError>(result).message;
        const auto& v = std::get<VELKVolumeData>(result);
        ExpectEveryVoxel(v, spec);

        // Sorting by address turns the coverage check into one pass: each run has to start where
        // the previous one ended.
        std::sort(runs.begin(), runs.end(),
                  [](const Run& a, const Run& b) { return a.first < b.first; });
        // Six slices in chunks of three make two chunks, so telling each chunk whole would give
        // exactly two runs.
        EXPECT_GT(runs.size(), 2u) << "each chunk in more than one run";
        // The told addresses are compared with the returned volume's buffer, so this also requires
        // that the voxels were inflated straight into that buffer and that it was not reallocated
        // or copied on the way out.
        const std::byte* expected = v.voxels.data();
        for (const Run& run : runs) {
            ASSERT_EQ(run.first, expected) << "runs neither overlap nor leave gaps";
            // Compares the copy taken in the callback with the final contents at the same address.
            EXPECT_EQ(std::memcmp(run.bytes.data(), run.first, run.bytes.size()), 0);
            expected += run.bytes.size();
        }
        // Without this, a missing run at the end of the buffer would go unnoticed, as the loop
        // only finds gaps before a run.
        EXPECT_EQ(expected, v.voxels.data() + v.voxels.size());
    }
}

TEST(VolumeCacheReaderTest, SuccessfulLoadLogsItsStepsUnderOneLoadId) {
    test::TempDir dir;
    phantom::VolumeCacheSpec spec;
    spec.dimensions = {4, 4, 40};
    spec.slicesPerChunk = 1;
    spec.reverseChunkOrder = true;
    phantom::WriteVolumeCache(dir.path(), spec);
    test::CapturedLog::Instance().Clear();
    ASSERT_EQ(LoadFrom(dir.path()).index(), 0u);
    const auto lines = test::CapturedLog::Instance().Lines();
    // Three lines before the chunks, one for each of the 40 chunks and two after them make 45. The
    // ASSERT also protects the fixed indices used below.
    ASSERT_EQ(lines.size(), 45u);
    const std::string id = lines[0]["correlationId"];
    EXPECT_TRUE(id.starts_with("sess-"));
    for (const auto& line : lines) EXPECT_EQ(line["correlationId"], id);
    EXPECT_EQ(lines[0]["message"], "Load started");
    EXPECT_EQ(lines[0]["meta"]["cacheDir"], dir.path().string());
    EXPECT_EQ(lines[1]["message"], "Manifest parsed successfully");
    EXPECT_EQ(lines[2]["message"], "Integrity check passed");
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(lines[3 + i]["message"], "Chunk decompressed");
        EXPECT_EQ(lines[3 + i]["component"], "ChunkDecompressor");
        // The manifest lists the chunks in reverse, so the first chunk line has index 39 and the
        // last has 0. Logging by ascending index or by completion order would fail here.
        EXPECT_EQ(lines[3 + i]["meta"]["chunkIndex"], std::to_string(39 - i));  // manifest order
        // One 4 x 4 slice of int16 is 32 bytes; 40 of them give the 1280 bufferBytes below.
        // Numbers in meta are logged as strings.
        EXPECT_EQ(lines[3 + i]["meta"]["outputBytes"], "32");
    }
    EXPECT_EQ(lines[43]["message"], "Volume assembled");
    EXPECT_EQ(lines[44]["message"], "Load succeeded");
    EXPECT_EQ(
        lines[44]["meta"],
        (nlohmann::json{{"bufferBytes", "1280"}, {"dtype", "int16"}, {"studyInstanceUID", kUid}}));
    // The load's id must not stay set after the load, or later log lines would carry it.
    EXPECT_TRUE(CurrentCorrelationId().empty());
}

// One row per failure of a load, with the code, the text and the chunk index it returns.
TEST(VolumeCacheReaderTest, FailureTable) {
    // A chunkIndex of -1 marks a failure that belongs to no single chunk. lastLog tells the stage:
    // code 9, for example, comes from the integrity check when the file size is wrong, but from
    // assembly when the inflated size is wrong (80 bytes expected for two 5 x 4 int16 slices, 40
    // found for one).
    struct Case {
        const char* name;
        CacheFault fault;
        std::string requested;
        std::uint32_t code;
        std::string message;  // "<dir>" is the study directory
        std::int32_t chunkIndex;
        const char* lastLog;
    } cases[] = {
        {"unsupported version", CacheFault::UnsupportedVersion, kUid, 6,
         "Unsupported manifest version: volume-cache-manifest.v2", -1,
         "Unsupported manifest version: volume-cache-manifest.v2"},
        {"other study", CacheFault::WrongStudy, kUid, 7,
         "Manifest study identity does not match the requested study", -1,
         "Integrity check failed"},
        {"missing chunk", CacheFault::MissingChunk, kUid, 8,
         "Chunk file is missing or is not a regular file: <dir>/chunk-1.bin.gz", 1,
         "Integrity check failed"},
        {"size mismatch", CacheFault::SizeMismatch, kUid, 9,
         "Chunk compressed length does not match file size", 1, "Integrity check failed"},
        {"truncated", CacheFault::TruncatedChunk, kUid, 10, "zlib inflate failed (code -5)", 1,
         "Volume assembly failed"},
        {"decompresses longer", CacheFault::DecompressesLonger, kUid, 10,
         "zlib inflate failed (code -5)", 1, "Volume assembly failed"},
        {"decompresses shorter", CacheFault::DecompressesShorter, kUid, 9,
         "Decompressed size mismatch for chunk 1: expected 80, got 40", 1,
         "Volume assembly failed"},
        {"broken header", CacheFault::CorruptHeader, kUid, 10,
         "zlib inflate failed (code -3): unknown compression method", 1, "Volume assembly failed"},
        {"empty file", CacheFault::EmptyChunkFile, kUid, 10,
         "Chunk file is empty: <dir>/chunk-1.bin.gz", 1, "Volume assembly failed"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        phantom::VolumeCacheSpec spec;  // 5 x 4 x 6 int16, chunks of two slices
        spec.fault = c.fault;
        // Six slices make chunks 0 to 2, so the fault sits in the middle: one chunk can succeed
        // before it and one must stay untouched after it.
        spec.faultChunk = 1;
        phantom::WriteVolumeCache(dir.path(), spec);
        test::CapturedLog::Instance().Clear();
        const CacheLoadResult result = LoadFrom(dir.path(), c.requested);
        ASSERT_EQ(result.index(), 1u) << c.name;
        const auto& e = std::get<LoadError>(result);
        std::string expected = c.message;
        // The temporary path is known only at run time, so the placeholder's five characters are
        // swapped for it here.
        if (const auto at = expected.find("<dir>"); at != std::string::npos) {
            expected.replace(at, 5, dir.path().string());
        }
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_EQ(e.message, expected) << c.name;
        EXPECT_EQ(e.chunkIndex, c.chunkIndex) << c.name;
        const auto messages = test::CapturedLog::Instance().Messages();
        EXPECT_EQ(messages.back(), c.lastLog) << c.name;
        if (std::string(c.lastLog) == "Volume assembly failed") {
            // The chunk before the broken one was done and logged; none after it.
            EXPECT_EQ(std::count(messages.begin(), messages.end(), "Chunk decompressed"), 1)
                << c.name;
        }
    }
}

TEST(VolumeCacheReaderTest, CorruptDeflateDataIsCode10WithZlibsMessage) {
    test::TempDir dir;
    phantom::VolumeCacheSpec spec;
    spec.dimensions = {64, 64, 4};
    spec.noise = true;
    spec.fault = CacheFault::CorruptDeflate;
    phantom::WriteVolumeCache(dir.path(), spec);
    // Taken by value on purpose: the result is a temporary, and a reference into it would dangle
    // after this statement.
    const auto e = std::get<LoadError>(LoadFrom(dir.path()));
    EXPECT_EQ(e.code, 10u);
    // Only the prefix is compared, since the text after it comes from zlib.
    EXPECT_TRUE(e.message.starts_with("zlib inflate failed (code -3): ")) << e.message;
    EXPECT_EQ(e.chunkIndex, 0);
}

TEST(VolumeCacheReaderTest, AbsentManifestAndStudyDirectoryAreCode12WithAnInfoLine) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "empty-study");
    // A study folder without a manifest and a folder that does not exist must be reported alike,
    // down to the same message form.
    for (const auto& study : {dir / "empty-study", dir / "no-such-study"}) {
        test::CapturedLog::Instance().Clear();
        const auto e = std::get<LoadError>(LoadFrom(study));
        EXPECT_EQ(e.code, 12u);
        EXPECT_EQ(e.message, "Cache manifest not present: " + (study / "manifest.json").string());
        const auto lines = test::CapturedLog::Instance().Lines();
        ASSERT_EQ(lines.size(), 2u);
        // The caller still gets an error, but the log treats an absent cache as information.
        EXPECT_EQ(lines[1]["level"], "info");
        EXPECT_EQ(lines[1]["message"], "Cache manifest missing");
    }
    phantom::VolumeCacheSpec spec;
    phantom::WriteVolumeCache(dir / "study", spec);
    // An unreadable schema shares code 12 with an absent manifest, so the message and the last log
    // line are what tell them apart.
    const auto e = std::get<LoadError>(
        VolumeCacheReader(dir / "absent-schema.json", kWorkstation).Load(dir / "study", ""));
    EXPECT_EQ(e.code, 12u);
    EXPECT_EQ(e.message, "Cannot open schema: " + (dir / "absent-schema.json").string());
    EXPECT_EQ(test::CapturedLog::Instance().Messages().back(), "Manifest parse failed");
}

// A default CacheLoadResult holds the volume alternative, index 0. If the load throws, result
// stays that way and the ASSERT below stops before the error is read.
void ExpectProbeFailure(const std::filesystem::path& studyDir) {
    CacheLoadResult result;
    EXPECT_NO_THROW(result = LoadFrom(studyDir));
    ASSERT_EQ(result.index(), 1u);
    const auto& e = std::get<LoadError>(result);
    EXPECT_EQ(e.code, 12u);
    EXPECT_TRUE(e.message.starts_with("Cannot probe cache manifest: ")) << e.message;
}

TEST(VolumeCacheReaderTest, UnreadableStudyFolderIsALoadErrorNotAnException) {
    // Permission bits do not stop root, so the folder would be readable and the probe would
    // succeed.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    test::TempDir dir;
    phantom::VolumeCacheSpec spec;
    phantom::WriteVolumeCache(dir / "locked/study", spec);
    // Locking the parent, not the study folder itself, makes even looking up the study path fail.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
    ExpectProbeFailure(dir / "locked/study");
    // Restores access so that the temporary tree can be removed. This line is reached even when
    // the helper's ASSERT fails, because that returns only from the helper.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
}

TEST(VolumeCacheReaderTest, StudyPathThroughALinkLoopIsALoadErrorNotAnException) {
    // Fails the probe for every user, root included.
    test::TempDir dir;
    // The link points to itself, so resolving any path through it fails with a loop error whatever
    // the user's rights.
    std::filesystem::create_directory_symlink(dir / "loop", dir / "loop");
    ExpectProbeFailure(dir / "loop/study");
}

TEST(VolumeCacheReaderTest, EmptyRequestedUidSkipsTheIdentityRule) {
    test::TempDir dir;
    phantom::VolumeCacheSpec spec;
    spec.fault = CacheFault::WrongStudy;
    phantom::WriteVolumeCache(dir.path(), spec);
    // The same fault gives code 7 in FailureTable, where a uid is requested.
    EXPECT_EQ(LoadFrom(dir.path(), "").index(), 0u);
}

TEST(VolumeCacheReaderTest, LoadLeavesTheCacheFilesUntouched) {
    test::TempDir dir;
    phantom::VolumeCacheSpec spec;
    // The truncated chunk makes the load fail partway, so the error path is checked for clean-up
    // that touches the cache. Comparing name-to-content maps shows added, removed and changed
    // files.
    spec.fault = CacheFault::TruncatedChunk;
    phantom::WriteVolumeCache(dir.path(), spec);
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        before[entry.path().filename()] = test::ReadFileText(entry.path());
    }
    LoadFrom(dir.path());
    std::map<std::string, std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        after[entry.path().filename()] = test::ReadFileText(entry.path());
    }
    EXPECT_EQ(before, after);
}

// Linux only: rchar counts the bytes the whole process got from read calls, whether or not they
// came from disk. The file alternates a key and a number, which the loop reads in pairs. Gives 0
// when the file cannot be opened or has no such key.
std::uint64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

TEST(ChunkDecompressorTest, ReadsAChunkFileAtMostToItsDeclaredLengthPlusOne) {
    test::TempDir dir;
    phantom::VolumeCacheSpec spec;
    spec.dimensions = {256, 256, 1};
    // Noise compresses poorly, which keeps the stream long enough for the read limits below to
    // mean something.
    spec.noise = true;
    const std::vector<std::byte> raw = phantom::SliceBytes(spec, 0);
    std::vector<std::byte> file = phantom::Compress(raw, phantom::ChunkWrapper::Gzip, 6);
    const std::uint64_t streamBytes = file.size();
    std::vector<std::byte> out(raw.size());

    // Bytes after the stream within the declared length are never needed, so never read.
    file.resize(file.size() + 8 * 1024 * 1024, std::byte{0x5A});
    test::WriteFileText(dir / "chunk-0.bin.gz",
                        std::string(reinterpret_cast<const char*>(file.data()), file.size()));
    // The declared length includes the 8 MiB tail, so this is not a grown file and has to succeed.
    const ChunkDecompression done =
        ChunkDecompressor::DecompressInto(dir / "chunk-0.bin.gz", out, 0, file.size());
    EXPECT_EQ(out, raw);
    // The 256 KiB allow for reading ahead past the end of the stream; reading the whole tail would
    // exceed them many times over.
    EXPECT_LT(done.compressedBytes, streamBytes + 256 * 1024);

    // A file that grew after its length was checked is read to the declared length + 1 only.
    for (const std::uint64_t declared : {streamBytes, streamBytes / 2}) {
        // Two readings in a row give the cost of one reading, which is then taken off the final
        // difference. With probe 1000, before 1100 and a last reading of 6201, the call itself
        // read 6201 - 1100 - 100 = 5001 bytes, the limit for a declared length of 5000.
        const std::uint64_t probe = BytesReadByThisProcess();
        const std::uint64_t before = BytesReadByThisProcess();
        const std::uint64_t probeCost = before - probe;  // reading /proc/self/io counts too
        try {
            // The one byte beyond the declared length is what reveals the growth. With declared
            // equal to streamBytes the stream itself is complete, yet the call must still throw.
            ChunkDecompressor::Decompress(dir / "chunk-0.bin.gz", raw.size(), 0, declared);
            ADD_FAILURE();
        } catch (const VELKError& e) {
            EXPECT_EQ(e.stage, 3u);
            EXPECT_EQ(e.code, 9u);
            EXPECT_EQ(std::string(e.what()), "Chunk file grew after integrity validation: " +
                                                 (dir / "chunk-0.bin.gz").string());
        }
        // A few digits of /proc/self/io itself may grow between the probes.
        EXPECT_LE(BytesReadByThisProcess() - before - probeCost, declared + 1 + 16);
    }
    try {
        ChunkDecompressor::Decompress(dir / "absent.bin.gz", raw.size(), 4, 10);
        ADD_FAILURE();
    } catch (const VELKError& e) {
        EXPECT_EQ(e.code, 8u);
        // The index passed in by the caller has to come back in the error, even though no chunk
        // was opened.
        EXPECT_EQ(e.chunkIndex, 4);
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open chunk file: " + (dir / "absent.bin.gz").string());
    }
}

TEST(VolumeCacheStudyDirectoryTest, ServerUidsStayOneFolderBelowTheScope) {
    const std::filesystem::path root = "/cache";
    EXPECT_EQ(VolumeCacheStudyDirectory(root, "scope", "1.2.840.10008.1"),
              root / "scope" / "1.2.840.10008.1");
    // Each slash becomes "_2F", so the whole uid remains one path component. The dots can stay,
    // because ".._2F.._2Fetc" is an ordinary name and not a step upwards.
    EXPECT_EQ(VolumeCacheStudyDirectory(root, "scope", "../../etc"),
              root / "scope" / ".._2F.._2Fetc");
    // A uid that is exactly ".." has no slash to escape and would lead to the parent folder, hence
    // the leading underscore.
    EXPECT_EQ(VolumeCacheStudyDirectory(root, "scope", ".."), root / "scope" / "_..");
    // Joining a std::filesystem::path with an absolute one drops the left side, so an unescaped
    // "/abs" would leave the root altogether.
    EXPECT_EQ(VolumeCacheStudyDirectory(root, "scope", "/abs"), root / "scope" / "_2Fabs");
}

}  // namespace
}  // namespace velk
