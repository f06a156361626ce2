/*
 * Exercises validation of a volume cache through IntegrityChecker::Validate, which first applies
 * rules to the manifest alone and then looks at the chunk files. The first table edits a valid
 * in-memory manifest or its options so that a given rule is the one reported, with no file on
 * disk. Later tests write a small cache into a temporary directory, parse its manifest and then
 * damage or move the files. Both tables compare the code, text and chunk index of the report. The
 * captured log is shared state, so it is cleared just before a call whose log lines are counted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "VolumeCacheFixture.h"
#include "storage/IntegrityChecker.h"
#include "storage/ManifestParser.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/VolumeCacheWriter.h"

namespace velk {
namespace {

// The limit is 2 GiB, and under this policy a digest is compared where the manifest has one and
// its absence is accepted.
const ReaderOptions kWorkstation{2147483648ull, Sha256Policy::VerifyWhenPresent};
const std::string kDigest(64, 'a');

// Both slice bounds are inclusive, so slices 0 to 9 at 32 bytes give (9 - 0 + 1) * 32 = 320 bytes.
// The compressed length is fixed at 10, which makes the true totals of the two-chunk manifest 20
// compressed and 640 uncompressed bytes.
ChunkEntry Chunk(int index, int start, int end, std::uint64_t sliceBytes) {
    ChunkEntry c;
    c.index = index;
    c.startSlice = start;
    c.endSlice = end;
    c.compressedByteLength = 10;
    c.uncompressedByteLength = static_cast<std::uint64_t>(end - start + 1) * sliceBytes;
    return c;
}

// 4 x 4 int16 slices (32 bytes), 20 slices in chunks 0-9 and 10-19.
VolumeManifest TwoChunks() {
    // This manifest passes the manifest rules as it stands, so an edit in the table is what causes
    // the failure. It sets no totals and no digests, both of which are optional.
    VolumeManifest m;
    m.version = "volume-cache-manifest.v1";
    m.studyInstanceUID = "1.2.3";
    m.dtype = "int16";
    m.dimensions = {4, 4, 20};
    m.chunks = {Chunk(0, 0, 9, 32), Chunk(1, 10, 19, 32)};
    return m;
}

// One edit and the report it must lead to. The edit gets the options as well as the manifest
// because some rules depend on the limit or the digest policy. A chunkIndex of -1 means the
// failure belongs to the whole volume and not to one chunk.
struct RuleCase {
    const char* name;
    std::function<void(VolumeManifest&, ReaderOptions&)> edit;
    std::uint32_t code;
    std::string message;
    std::int32_t chunkIndex;
};

// Phase one never touches the disk: the study directory here does not exist.
TEST(IntegrityCheckerTest, ManifestRulesTable) {
    // An edit may break several rules, and the one checked first is reported: "over the limit"
    // also leaves the chunks far short of the new depth. "other study" edits nothing, as its
    // mismatch comes from the requested study chosen in the loop. In "uncompressed total" a
    // present 0 is compared with the real 640 and is not taken as an absent total.
    const RuleCase cases[] = {
        {"other study", [](auto&, auto&) {}, 7,
         "Manifest study identity does not match the requested study", -1},
        {"zero depth",
         [](auto& m, auto&) {
             m.dimensions = {512, 512, 0};
         },
         11, "Volume dimensions must all be positive", -1},
        {"negative width", [](auto& m, auto&) { m.dimensions[0] = -1; }, 11,
         "Volume dimensions must all be positive", -1},
        {"zero limit", [](auto&, auto& o) { o.maxDecodedBytes = 0; }, 11,
         "Decoded-volume limit must be positive", -1},
        {"geometry overflow",
         [](auto& m, auto& o) {
             // The product is near 2^94 bytes, beyond 64 bits. The limit is raised to its maximum
             // so that the overflow check has to catch this, not the limit comparison.
             m.dimensions = {2147483647, 2147483647, 2147483647};
             o.maxDecodedBytes = ~0ull;
         },
         11, "Volume byte geometry overflows size_t", -1},
        {"over the limit",
         [](auto& m, auto&) {
             // One slice too many: 1024 * 1024 * 2 bytes is 2097152 per slice, and 1025 slices
             // make 2149580800 bytes against a limit of 2147483648.
             m.dimensions = {1024, 1024, 1025};
         },
         11, "Decoded volume exceeds configured limit: 2149580800 > 2147483648", -1},
        {"no chunks", [](auto& m, auto&) { m.chunks.clear(); }, 11, "Volume has no chunks", -1},
        {"duplicate index", [](auto& m, auto&) { m.chunks[0].index = 3, m.chunks[1].index = 3; },
         11, "Duplicate or negative chunk index: 3", 3},
        {"negative index", [](auto& m, auto&) { m.chunks[1].index = -4; }, 11,
         "Duplicate or negative chunk index: -4", -4},
        {"reversed span",
         [](auto& m, auto&) { m.chunks[1].startSlice = 19, m.chunks[1].endSlice = 18; }, 11,
         "Chunk slice span is reversed or outside volume depth", 1},
        {"beyond depth", [](auto& m, auto&) { m.chunks[1].endSlice = 20; }, 11,
         "Chunk slice span is reversed or outside volume depth", 1},
        {"negative start", [](auto& m, auto&) { m.chunks[0].startSlice = -1; }, 11,
         "Chunk slice span is reversed or outside volume depth", 0},
        {"GZIP", [](auto& m, auto&) { m.chunks[1].compression = "GZIP"; }, 7,
         "Unsupported chunk compression: GZIP", 1},
        {"span length", [](auto& m, auto&) { m.chunks[0].uncompressedByteLength = 319; }, 9,
         "Chunk uncompressed length does not match its slice span: expected 320, got 319", 0},
        {"single stream limit",
         [](auto& m, auto&) { m.chunks[1].compressedByteLength = 4294967296ull; }, 11,
         "Chunk exceeds the zlib single-stream byte limit", 1},
        {"required digest", [](auto&, auto& o) { o.sha256Policy = Sha256Policy::Required; }, 7,
         "SHA-256 is required but missing", 0},
        {"63 digits", [](auto& m, auto&) { m.chunks[1].sha256 = std::string(63, 'a'); }, 7,
         "SHA-256 must contain exactly 64 hexadecimal characters", 1},
        {"not hex", [](auto& m, auto&) { m.chunks[0].sha256 = std::string(63, 'a') + "g"; }, 7,
         "SHA-256 must contain exactly 64 hexadecimal characters", 0},
        {"overlap",
         [](auto& m, auto&) {
             // Slices 9 to 19 are 11 slices, so the length becomes 11 * 32 = 352. Without that
             // change the span-length rule would fail first and the overlap on slice 9 would not
             // be reached.
             m.chunks[1].startSlice = 9, m.chunks[1].uncompressedByteLength = 352;
         },
         11, "Chunk slice coverage overlaps", 1},
        {"gap",
         [](auto& m, auto&) {
             // Slices 11 to 19 are 9 slices or 288 bytes, which keeps the span-length rule
             // satisfied while slice 10 is covered by no chunk.
             m.chunks[1].startSlice = 11, m.chunks[1].uncompressedByteLength = 288;
         },
         11, "Chunk slice coverage contains a gap", 1},
        {"short coverage", [](auto& m, auto&) { m.chunks.pop_back(); }, 11,
         "Chunk coverage does not reach volume depth", -1},
        {"compressed total", [](auto& m, auto&) { m.totalCompressedByteLength = 21; }, 9,
         "Manifest compressed-byte total is inconsistent", -1},
        {"uncompressed total", [](auto& m, auto&) { m.totalUncompressedByteLength = 0; }, 9,
         "Manifest uncompressed-byte total is inconsistent", -1},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // Manifest and options are built anew for each case, so one edit can't leak into the next.
        VolumeManifest m = TwoChunks();
        ReaderOptions options = kWorkstation;
        c.edit(m, options);
        // An empty requested study turns the identity comparison off, which lets the other cases
        // reach their own rule.
        const std::string requested = std::string(c.name) == "other study" ? "9.9" : "";
        test::CapturedLog::Instance().Clear();
        const IntegrityReport r = IntegrityChecker::Validate(m, dir / "absent", options, requested);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.chunkIndex, c.chunkIndex) << c.name;
        // A failed report keeps its sizes at zero, even where the geometry itself was valid.
        EXPECT_EQ(r.sliceBytes, 0u);
        EXPECT_EQ(r.totalBytes, 0u);
        const auto lines = test::CapturedLog::Instance().Lines();
        // This has to be an ASSERT, since the checks below index the first line.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0]["level"], "warn");
        EXPECT_EQ(lines[0]["message"], "Integrity check failed - " + c.message);
        // The log names a chunk just for indexes from 0 up. The "negative index" case therefore
        // reports -4 in chunkIndex but has no meta in its log line.
        if (c.chunkIndex >= 0) {
            EXPECT_EQ(lines[0]["meta"],
                      (nlohmann::json{{"chunkIndex", std::to_string(c.chunkIndex)}}));
        } else {
            EXPECT_FALSE(lines[0].contains("meta")) << c.name;
        }
    }
}

TEST(IntegrityCheckerTest, LimitItselfAndOrderFreeCoveragePass) {
    VolumeManifest m = TwoChunks();
    // 1024 * 1024 * 1024 voxels of 2 bytes are exactly 2147483648 bytes, the limit itself.
    m.dimensions = {1024, 1024, 1024};
    m.chunks = {Chunk(0, 0, 1023, 2 * 1024 * 1024)};
    m.chunks[0].uncompressedByteLength = 2147483648ull;
    // Passes phase one and stops at the missing file: the limit itself is allowed.
    test::TempDir dir;
    EXPECT_EQ(IntegrityChecker::Validate(m, dir.path(), kWorkstation, "").code, 8u);

    VolumeManifest reordered = TwoChunks();
    // Coverage is judged by slice span and not by list position, so listing chunk 1 first still
    // passes phase one. The files are then visited in manifest order, which is why chunk 1 is the
    // one reported missing although chunk 0 is absent too.
    std::swap(reordered.chunks[0], reordered.chunks[1]);
    reordered.chunks[0].sha256 = kDigest;  // well formed; absent file comes first
    const IntegrityReport r = IntegrityChecker::Validate(reordered, dir.path(), kWorkstation, "");
    EXPECT_EQ(r.code, 8u);
    EXPECT_EQ(r.chunkIndex, 1);
    EXPECT_EQ(r.message, "Chunk file is missing or is not a regular file: " +
                             (dir / "chunk-1.bin.gz").string());
}

// The expected sizes follow from these dimensions: 5 * 4 * 2 = 40 bytes per slice and 6 * 40 = 240
// bytes in all.
phantom::VolumeCacheSpec SmallSpec() {
    phantom::VolumeCacheSpec spec;
    spec.studyInstanceUID = "1.2.3";
    return spec;  // 5 x 4 x 6 int16, three chunks of two slices
}

// Going through the real writer and parser makes the manifest agree with the files on disk, so any
// later mismatch is one the test planted.
VolumeManifest WriteAndParse(const std::filesystem::path& dir,
                             const phantom::VolumeCacheSpec& spec) {
    phantom::WriteVolumeCache(dir, spec);
    return ManifestParser::Parse(dir / "manifest.json", test::ManifestSchemaPath());
}

TEST(IntegrityCheckerTest, FileRulesTable) {
    using phantom::CacheFault;
    using phantom::DigestMode;
    // A fault is planted either by the writer, through fault and digests, or afterwards by damage,
    // which is null where the writer does the work.
    struct FileCase {
        const char* name;
        CacheFault fault;
        DigestMode digests;
        std::function<void(const std::filesystem::path&)> damage;
        std::uint32_t code;
        std::string message;  // "<dir>" stands for the study directory
    };
    const FileCase cases[] = {
        {"missing", CacheFault::MissingChunk, DigestMode::Lowercase, nullptr, 8,
         "Chunk file is missing or is not a regular file: <dir>/chunk-1.bin.gz"},
        {"directory", CacheFault::None, DigestMode::Lowercase,
         [](const auto& dir) {
             // The name still exists but is no regular file, so a plain existence check would not
             // be enough.
             std::filesystem::remove(dir / "chunk-1.bin.gz");
             std::filesystem::create_directory(dir / "chunk-1.bin.gz");
         },
         8, "Chunk file is missing or is not a regular file: <dir>/chunk-1.bin.gz"},
        {"dangling link", CacheFault::None, DigestMode::Lowercase,
         [](const auto& dir) {
             // The link itself is there while its target is not; the check follows the link and
             // finds nothing.
             std::filesystem::remove(dir / "chunk-1.bin.gz");
             std::filesystem::create_symlink(dir / "nowhere", dir / "chunk-1.bin.gz");
         },
         8, "Chunk file is missing or is not a regular file: <dir>/chunk-1.bin.gz"},
        {"one byte longer", CacheFault::SizeMismatch, DigestMode::Lowercase, nullptr, 9,
         "Chunk compressed length does not match file size"},
        {"wrong digest", CacheFault::None, DigestMode::Wrong, nullptr, 7, "Chunk SHA-256 mismatch"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        phantom::VolumeCacheSpec spec = SmallSpec();
        spec.fault = c.fault;
        spec.faultChunk = 1;
        spec.digests = c.digests;
        // The manifest is parsed before the damage is done, so it goes on describing the intact
        // files.
        const VolumeManifest m = WriteAndParse(dir.path(), spec);
        if (c.damage) c.damage(dir.path());
        const IntegrityReport r = IntegrityChecker::Validate(m, dir.path(), kWorkstation, "1.2.3");
        std::string expected = c.message;
        // Each case has its own temporary directory, known only at run time, so the placeholder of
        // 5 characters is replaced here. The texts without it stay as they are.
        if (const auto at = expected.find("<dir>"); at != std::string::npos) {
            expected.replace(at, 5, dir.path().string());
        }
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.message, expected) << c.name;
        // The wrong digest sits on every chunk; the first in manifest order is reported.
        EXPECT_EQ(r.chunkIndex, std::string(c.name) == "wrong digest" ? 0 : 1) << c.name;
    }
}

TEST(IntegrityCheckerTest, PassesWithUppercaseDigestsLinksAndWithoutDigests) {
    test::TempDir dir;
    phantom::VolumeCacheSpec spec = SmallSpec();
    spec.digests = phantom::DigestMode::Uppercase;
    VolumeManifest m = WriteAndParse(dir / "study", spec);
    // Chunk 2 is moved out of the study directory and linked back, which shows that a link to a
    // regular file is accepted, unlike the dangling one above.
    std::filesystem::rename(dir / "study/chunk-2.bin.gz", dir / "elsewhere.bin.gz");
    std::filesystem::create_symlink(dir / "elsewhere.bin.gz", dir / "study/chunk-2.bin.gz");
    test::CapturedLog::Instance().Clear();
    IntegrityReport r = IntegrityChecker::Validate(m, dir / "study", kWorkstation, "");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.sliceBytes, 40u);
    EXPECT_EQ(r.totalBytes, 240u);
    EXPECT_EQ(r.chunkIndex, -1);
    EXPECT_TRUE(r.message.empty());
    const auto lines = test::CapturedLog::Instance().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["message"], "Integrity check passed");
    EXPECT_EQ(lines[0]["meta"]["chunks"], "3");
    EXPECT_EQ(lines[0]["meta"]["totalBytes"], "240");

    // With no digests left, the same files pass under VerifyWhenPresent and are refused under
    // Required.
    for (auto& chunk : m.chunks) chunk.sha256.reset();
    EXPECT_TRUE(IntegrityChecker::Validate(m, dir / "study", kWorkstation, "").ok);
    const ReaderOptions required{2147483648ull, Sha256Policy::Required};
    EXPECT_EQ(IntegrityChecker::Validate(m, dir / "study", required, "").message,
              "SHA-256 is required but missing");
    // The value 7 names none of the policies used here. With no digests present it must not act
    // like Required.
    const ReaderOptions unknownPolicy{2147483648ull, static_cast<Sha256Policy>(7)};
    EXPECT_TRUE(IntegrityChecker::Validate(m, dir / "study", unknownPolicy, "").ok);
}

TEST(IntegrityCheckerTest, ChunkDigestAndItsFailureText) {
    test::TempDir dir;
    test::WriteFileText(dir / "abc", "abc");
    EXPECT_EQ(IntegrityChecker::ComputeChunkSha256(dir / "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    try {
        IntegrityChecker::ComputeChunkSha256(dir / "absent");
        // Reached only if nothing was thrown; without it a silent return would let the test pass.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open chunk for SHA-256: " + (dir / "absent").string());
    }
}

TEST(IntegrityCheckerTest, HexDigestsAndSliceSpanOrder) {
    // 32 + 16 + 16 = 64 characters, mixing lower case, upper case and decimal digits. The refused
    // strings below are one short, one long, not hexadecimal, ending in a space, and empty.
    EXPECT_TRUE(IsSha256Hex(std::string(32, 'a') + std::string(16, 'F') + std::string(16, '0')));
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'g'),
                                   std::string(63, 'a') + " ", std::string()}) {
        EXPECT_FALSE(IsSha256Hex(bad)) << bad;
    }
    // Spans are ordered by start and then by end: 0-4 comes first, and of the two that start at 5,
    // the span 5-6 goes before 5-9. The vector holds pointers, so sorting leaves the entries
    // themselves in place.
    ChunkEntry a = Chunk(0, 5, 9, 1), b = Chunk(1, 0, 4, 1), c = Chunk(2, 5, 6, 1);
    std::vector<const ChunkEntry*> chunks{&a, &b, &c};
    SortChunksBySliceSpan(chunks);
    EXPECT_EQ(chunks, (std::vector<const ChunkEntry*>{&b, &c, &a}));
}

}  // namespace
}  // namespace velk
