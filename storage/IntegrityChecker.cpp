/*
 * Checks a volume manifest in order of rising cost: identity and size arithmetic, then each
 * chunk's own fields, then how the chunks tile the volume, and last the files on disk. Later steps
 * lean on earlier ones; the slice spans, for instance, are multiplied only after the dimensions
 * are known to be positive. The first failure ends the run through Fail, which logs a warning and
 * builds the report, while success logs once and returns the slice and volume byte counts. Only
 * the file checks run in parallel, and their results are judged afterwards on the calling thread.
 */
#include "storage/IntegrityChecker.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/Logger.h"
#include "core/ParallelFor.h"
#include "storage/ChunkFileThreads.h"
#include "storage/FileDigest.h"
#include "storage/LoadError.h"

namespace velk {

namespace {

// The largest unsigned 32-bit value; a chunk may have exactly this many bytes, compressed or
// inflated, but not one more.
constexpr std::uint64_t kSingleStreamLimit = 4294967295u;
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// Returns true on overflow, when out holds the wrapped product, so out may be used only after a
// false result.
bool MultiplyOverflows(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    return __builtin_mul_overflow(a, b, &out);
}

// Lowers only A to F, which is enough for text that has passed IsSha256Hex. The computed digest it
// is compared with is already lowercase.
std::string ToLower(std::string text) {
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

// The outcome of the file rules of one chunk, gathered in parallel and judged in order.
struct ChunkFileCheck {
    std::uint32_t code = 0;  // 0: passed
    std::string message;
};

// Tests the kind of file, then its size, then its digest, so a file of the wrong length is never
// hashed. It runs on several threads at once and leaves the logging and the report to Validate.
ChunkFileCheck CheckChunkFile(const ChunkEntry& chunk, const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // status follows symbolic links, so a link to a regular file passes.
    if (ec || !std::filesystem::is_regular_file(status)) {
        return {LoadErrorCode::ChunkMissing,
                "Chunk file is missing or is not a regular file: " + path.string()};
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return {LoadErrorCode::ChunkMissing, "Cannot stat chunk file: " + path.string()};
    if (size != chunk.compressedByteLength) {
        return {LoadErrorCode::SizeMismatch, "Chunk compressed length does not match file size"};
    }
    // A chunk without a digest passes on its size alone; Validate has already refused that case
    // when the policy requires digests.
    if (!chunk.sha256) return {};
    try {
        if (ToLower(*chunk.sha256) != IntegrityChecker::ComputeChunkSha256(path)) {
            return {LoadErrorCode::IntegrityFailed, "Chunk SHA-256 mismatch"};
        }
    } catch (const std::exception& e) {
        // A file that cannot be opened or read for hashing counts as an integrity failure, not as
        // a missing chunk, and keeps the text of the failed step.
        return {LoadErrorCode::IntegrityFailed, e.what()};
    }
    return {};
}

}  // namespace

bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    });
}

// Reorders only the pointers, so the manifest keeps its own chunk order, which Validate still
// needs when it reports file failures.
void SortChunksBySliceSpan(std::vector<const ChunkEntry*>& chunks) {
    std::sort(chunks.begin(), chunks.end(), [](const ChunkEntry* a, const ChunkEntry* b) {
        return a->startSlice != b->startSlice ? a->startSlice < b->startSlice
                                              : a->endSlice < b->endSlice;
    });
}

// Builds a report whose ok stays false and whose byte counts stay 0. A negative chunkIndex is left
// out of the log fields; callers pass -1 when the fault belongs to the whole volume. The message
// must be logged before it is moved into the report.
IntegrityReport IntegrityChecker::Fail(std::uint32_t code, std::string message,
                                       std::int32_t chunkIndex) {
    LogFields fields;
    if (chunkIndex >= 0) AddLogField(fields, "chunkIndex", chunkIndex);
    Logger::Instance().Warn("IntegrityChecker", "Integrity check failed - " + message,
                            std::move(fields));
    IntegrityReport report;
    report.code = code;
    report.chunkIndex = chunkIndex;
    report.message = std::move(message);
    return report;
}

std::string IntegrityChecker::ComputeChunkSha256(const std::filesystem::path& path) {
    FileDigest digest = Sha256HexOfFile(path);
    switch (digest.failure) {
        case DigestFailure::None:
            return std::move(digest.hex);
        case DigestFailure::Open:
            throw std::runtime_error("Cannot open chunk for SHA-256: " + path.string());
        case DigestFailure::Init:
            throw std::runtime_error("Cannot initialize SHA-256 for: " + path.string());
        case DigestFailure::Update:
            throw std::runtime_error("Cannot update SHA-256 for: " + path.string());
        case DigestFailure::Read:
            throw std::runtime_error("Cannot read chunk for SHA-256: " + path.string());
        case DigestFailure::Final:
            // Leaves the switch for the throw below, so each way out of the function either
            // returns a digest or throws.
            break;
    }
    throw std::runtime_error("Cannot finalize SHA-256 for: " + path.string());
}

IntegrityReport IntegrityChecker::Validate(const VolumeManifest& manifest,
                                           const std::filesystem::path& studyDir,
                                           const ReaderOptions& options,
                                           std::string_view requestedStudyInstanceUID) {
    const auto started = std::chrono::steady_clock::now();
    // An empty requested UID skips the identity check.
    if (!requestedStudyInstanceUID.empty() &&
        requestedStudyInstanceUID != manifest.studyInstanceUID) {
        return Fail(LoadErrorCode::IntegrityFailed,
                    "Manifest study identity does not match the requested study", -1);
    }
    const auto& dims = manifest.dimensions;
    // This must come before the casts to unsigned below, where a negative dimension would turn
    // into a huge count.
    if (dims[0] <= 0 || dims[1] <= 0 || dims[2] <= 0) {
        return Fail(LoadErrorCode::LayoutInvalid, "Volume dimensions must all be positive", -1);
    }
    if (options.maxDecodedBytes == 0) {
        return Fail(LoadErrorCode::LayoutInvalid, "Decoded-volume limit must be positive", -1);
    }
    // Any dtype other than int16 counts as 4 bytes here; ManifestParser lets only int16 and
    // float32 through.
    const std::uint64_t bytesPerVoxel = manifest.dtype == "int16" ? 2 : 4;
    std::uint64_t rowBytes = 0;
    std::uint64_t sliceBytes = 0;
    std::uint64_t volumeBytes = 0;
    // An int16 volume of 512 x 512 x 100 gives rowBytes 1024, sliceBytes 524288 and volumeBytes
    // 52428800. The chain stops at the first overflow, so no product is built on a wrapped one.
    if (MultiplyOverflows(bytesPerVoxel, static_cast<std::uint64_t>(dims[0]), rowBytes) ||
        MultiplyOverflows(rowBytes, static_cast<std::uint64_t>(dims[1]), sliceBytes) ||
        MultiplyOverflows(sliceBytes, static_cast<std::uint64_t>(dims[2]), volumeBytes)) {
        return Fail(LoadErrorCode::LayoutInvalid, "Volume byte geometry overflows size_t", -1);
    }
    if (volumeBytes > options.maxDecodedBytes) {
        return Fail(LoadErrorCode::LayoutInvalid,
                    "Decoded volume exceeds configured limit: " + std::to_string(volumeBytes) +
                        " > " + std::to_string(options.maxDecodedBytes),
                    -1);
    }
    if (manifest.chunks.empty()) {
        return Fail(LoadErrorCode::LayoutInvalid, "Volume has no chunks", -1);
    }

    std::set<std::int32_t> seen;
    std::uint64_t compressedSum = 0;
    std::uint64_t uncompressedSum = 0;
    for (const ChunkEntry& chunk : manifest.chunks) {
        const std::int32_t index = chunk.index;
        // Indexes must be unique and not negative, but they may have gaps and come in any order.
        if (index < 0 || !seen.insert(index).second) {
            return Fail(LoadErrorCode::LayoutInvalid,
                        "Duplicate or negative chunk index: " + std::to_string(index), index);
        }
        // After this test 0 <= startSlice <= endSlice < depth holds, so the unsigned subtraction
        // below cannot wrap and the span is at least 1.
        if (chunk.startSlice < 0 || chunk.endSlice < chunk.startSlice ||
            chunk.endSlice >= dims[2]) {
            return Fail(LoadErrorCode::LayoutInvalid,
                        "Chunk slice span is reversed or outside volume depth", index);
        }
        if (chunk.compression != "gzip") {
            return Fail(LoadErrorCode::IntegrityFailed,
                        "Unsupported chunk compression: " + chunk.compression, index);
        }
        // Both ends are inclusive: slices 10 to 19 make a span of 10, which at 524288 bytes a
        // slice must inflate to 5242880 bytes.
        const auto span = static_cast<std::uint64_t>(chunk.endSlice) -
                          static_cast<std::uint64_t>(chunk.startSlice) + 1;
        std::uint64_t spanBytes = 0;
        if (MultiplyOverflows(span, sliceBytes, spanBytes)) {
            return Fail(LoadErrorCode::LayoutInvalid, "Chunk byte geometry overflows size_t",
                        index);
        }
        if (chunk.uncompressedByteLength != spanBytes) {
            return Fail(LoadErrorCode::SizeMismatch,
                        "Chunk uncompressed length does not match its slice span: expected " +
                            std::to_string(spanBytes) + ", got " +
                            std::to_string(chunk.uncompressedByteLength),
                        index);
        }
        if (chunk.compressedByteLength > kSingleStreamLimit ||
            chunk.uncompressedByteLength > kSingleStreamLimit) {
            return Fail(LoadErrorCode::LayoutInvalid,
                        "Chunk exceeds the zlib single-stream byte limit", index);
        }
        // Compares with the room left instead of adding first, because an unsigned sum would wrap
        // silently and look small.
        if (chunk.compressedByteLength > kU64Max - compressedSum ||
            chunk.uncompressedByteLength > kU64Max - uncompressedSum) {
            return Fail(LoadErrorCode::LayoutInvalid, "Chunk byte totals overflow size_t", -1);
        }
        compressedSum += chunk.compressedByteLength;
        uncompressedSum += chunk.uncompressedByteLength;
        // Under another policy a missing digest is accepted, but one that is present must still be
        // well formed.
        if (options.sha256Policy == Sha256Policy::Required && !chunk.sha256) {
            return Fail(LoadErrorCode::IntegrityFailed, "SHA-256 is required but missing", index);
        }
        if (chunk.sha256 && !IsSha256Hex(*chunk.sha256)) {
            return Fail(LoadErrorCode::IntegrityFailed,
                        "SHA-256 must contain exactly 64 hexadecimal characters", index);
        }
    }

    std::vector<const ChunkEntry*> ordered;
    ordered.reserve(manifest.chunks.size());
    for (const ChunkEntry& chunk : manifest.chunks) ordered.push_back(&chunk);
    SortChunksBySliceSpan(ordered);
    // Holds the next slice not yet covered. Spans 0-9 and 10-19 move it from 0 to 10 to 20; a
    // second span starting at 9 would be an overlap, one starting at 11 a gap. This works only on
    // the sorted list.
    std::int64_t expected = 0;
    for (const ChunkEntry* chunk : ordered) {
        if (chunk->startSlice < expected) {
            return Fail(LoadErrorCode::LayoutInvalid, "Chunk slice coverage overlaps",
                        chunk->index);
        }
        if (chunk->startSlice > expected) {
            return Fail(LoadErrorCode::LayoutInvalid, "Chunk slice coverage contains a gap",
                        chunk->index);
        }
        expected = static_cast<std::int64_t>(chunk->endSlice) + 1;
    }
    // Slices missing at the end show up only here, since no later chunk follows to reveal the gap.
    if (expected != dims[2]) {
        return Fail(LoadErrorCode::LayoutInvalid, "Chunk coverage does not reach volume depth", -1);
    }
    if (uncompressedSum != volumeBytes) {
        return Fail(LoadErrorCode::SizeMismatch, "Chunk byte total does not equal volume size", -1);
    }
    // Both totals are optional, and a manifest that omits them passes; one that is given must
    // match the sum over the chunks exactly.
    if (manifest.totalCompressedByteLength &&
        *manifest.totalCompressedByteLength != compressedSum) {
        return Fail(LoadErrorCode::SizeMismatch, "Manifest compressed-byte total is inconsistent",
                    -1);
    }
    if (manifest.totalUncompressedByteLength &&
        *manifest.totalUncompressedByteLength != uncompressedSum) {
        return Fail(LoadErrorCode::SizeMismatch, "Manifest uncompressed-byte total is inconsistent",
                    -1);
    }

    // Digests dominate the cost, so the files are checked in parallel; the first failure in
    // manifest order is reported, exactly as a chunk-by-chunk walk would.
    std::vector<ChunkFileCheck> checks(manifest.chunks.size());
    // Each call writes only its own slot of a vector sized in advance, so the threads need no
    // lock. Growing the vector from here would break that.
    const auto checkChunk = [&](std::size_t i) {
        checks[i] =
            CheckChunkFile(manifest.chunks[i], studyDir / ChunkFileName(manifest.chunks[i]));
    };
    ParallelFor(manifest.chunks.size(), checkChunk, {.maxThreads = kChunkFileThreads});
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (checks[i].code != 0) {
            return Fail(checks[i].code, std::move(checks[i].message), manifest.chunks[i].index);
        }
    }

    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    LogFields fields;
    AddLogField(fields, "chunks", std::to_string(manifest.chunks.size()));
    AddLogField(fields, "totalBytes", std::to_string(volumeBytes));
    AddLogField(fields, "durationMs", static_cast<std::int64_t>(elapsed.count()));
    Logger::Instance().Info("IntegrityChecker", "Integrity check passed", std::move(fields));
    IntegrityReport report;
    report.ok = true;
    report.sliceBytes = sliceBytes;
    report.totalBytes = volumeBytes;
    return report;
}

}  // namespace velk
