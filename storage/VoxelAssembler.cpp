/*
 * Builds a volume by working out each chunk's byte range in one shared buffer, inflating the chunk
 * files into those ranges in parallel, and then reading the outcomes in manifest order. Workers
 * take no lock: each writes its own range and its own outcome slot, which holds only while the
 * validated layout keeps the ranges apart. Refused ranges and exceptions are stored until the
 * parallel part is over, so the error that is thrown does not depend on which thread finished
 * first.
 */
#include "storage/VoxelAssembler.h"

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

#include "core/Logger.h"
#include "core/ParallelFor.h"
#include "storage/ChunkDecompressor.h"
#include "storage/ChunkFileThreads.h"
#include "storage/LoadError.h"
#include "storage/VELKError.h"

namespace velk {

namespace {

struct ChunkPlace {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::optional<VELKError> refused;  // bounds that a validated layout never has
};

// With 1000-byte slices, a chunk of slices 10 to 19 has span 10, so it must hold 10000 bytes,
// starts at offset 10000 and needs a buffer of at least 20000.
ChunkPlace PlaceChunk(const ChunkEntry& chunk, const IntegrityReport& report,
                      std::uint64_t bufferBytes) {
    // Widened first, so that the subtraction and the + 1 cannot overflow 32 bits.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(chunk.endSlice) -
                                                 static_cast<std::int64_t>(chunk.startSlice) + 1);
    std::uint64_t expected = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;
    ChunkPlace place;
    // A negative startSlice turns into a huge unsigned value here, so it fails one of these tests
    // instead of pointing before the buffer.
    if (__builtin_mul_overflow(span, report.sliceBytes, &expected) ||
        __builtin_mul_overflow(static_cast<std::uint64_t>(chunk.startSlice), report.sliceBytes,
                               &offset) ||
        __builtin_add_overflow(offset, chunk.uncompressedByteLength, &end) || end > bufferBytes) {
        place.refused.emplace(VolumeCacheStage::Assembly, LoadErrorCode::LayoutInvalid,
                              "Validated chunk copy bounds overflowed during assembly",
                              chunk.index);
    } else if (chunk.uncompressedByteLength != expected) {
        place.refused.emplace(VolumeCacheStage::ChunkFile, LoadErrorCode::SizeMismatch,
                              "Chunk decompressed length changed after integrity validation",
                              chunk.index);
    }
    // Set even for a refused chunk, where they may be wrapped values, so refused has to be looked
    // at first.
    place.offset = offset;
    place.length = chunk.uncompressedByteLength;
    return place;
}

// Runs told to an observer end on a multiple of this, a whole number of voxels of any dtype;
// the last run of a chunk ends with the chunk, which holds whole slices.
constexpr std::uint64_t kObservedRunAlignment = 8;

// What DecompressInto tells of its progress, passed on to the observer as runs of whole voxels.
ChunkDecompressor::InflatedObserver ObserveRuns(const VoxelsInflatedObserver& observer,
                                                const std::string& dtype,
                                                std::span<std::byte> destination) {
    if (!observer) return {};
    // observer and dtype are held by reference, so both must outlive the inflation; told belongs
    // to this one chunk.
    return [&observer, &dtype, destination,
            told = std::uint64_t{0}](std::uint64_t inflated) mutable {
        // For a 20-byte chunk, progress of 13 tells bytes 0 to 7, progress of 15 tells nothing
        // new, and 20 tells bytes 8 to 19.
        const std::uint64_t end =
            inflated == destination.size() ? inflated : inflated - inflated % kObservedRunAlignment;
        if (end <= told) return;
        observer(dtype, destination.data() + told, end - told);
        told = end;
    };
}

struct ChunkOutcome {
    ChunkDecompression done;
    std::exception_ptr failure;
};

}  // namespace

VELKVolumeData VoxelAssembler::Assemble(const VolumeManifest& manifest,
                                        const std::filesystem::path& studyDir,
                                        const IntegrityReport& report,
                                        const VoxelsInflatedObserver& onVoxelsInflated) {
    if (!report.ok || report.sliceBytes == 0 || report.totalBytes == 0) {
        throw VELKError(VolumeCacheStage::Assembly, LoadErrorCode::LayoutInvalid,
                        "Volume assembly requires a validated non-empty layout", -1);
    }
    const auto started = std::chrono::steady_clock::now();
    VELKVolumeData volume;
    volume.dtype = manifest.dtype;
    volume.dimensions = manifest.dimensions;
    volume.spacing = manifest.spacing;
    volume.origin = manifest.origin;
    volume.direction = manifest.direction;
    volume.studyInstanceUID = manifest.studyInstanceUID;
    volume.version = manifest.version;
    // The bytes start out indeterminate, so the chunks must cover the whole buffer.
    volume.voxels = VoxelBytes(report.totalBytes);

    const std::size_t count = manifest.chunks.size();
    std::vector<ChunkPlace> places;
    places.reserve(count);
    for (const ChunkEntry& chunk : manifest.chunks) {
        places.push_back(PlaceChunk(chunk, report, volume.voxels.size()));
    }
    std::vector<ChunkOutcome> outcomes(count);
    const auto inflateChunk = [&](std::size_t i) {
        if (places[i].refused) return;
        const ChunkEntry& chunk = manifest.chunks[i];
        const std::span<std::byte> destination(volume.voxels.data() + places[i].offset,
                                               places[i].length);
        try {
            outcomes[i].done = ChunkDecompressor::DecompressInto(
                studyDir / ChunkFileName(chunk), destination, chunk.index,
                chunk.compressedByteLength,
                ObserveRuns(onVoxelsInflated, manifest.dtype, destination));
        } catch (...) {
            // Kept for the loop below, so one bad chunk does not keep the others from being
            // inflated.
            outcomes[i].failure = std::current_exception();
        }
    };
    ParallelFor(count, inflateChunk, {.maxThreads = kChunkFileThreads});
    // With chunks 0 to 3 and a failure in chunk 2, chunks 0 and 1 are logged, then the error is
    // thrown; chunk 3 is not logged, even if it was inflated.
    for (std::size_t i = 0; i < count; ++i) {
        if (outcomes[i].failure) std::rethrow_exception(outcomes[i].failure);
        if (places[i].refused) throw *places[i].refused;
        ChunkDecompressor::LogDecompressed(manifest.chunks[i].index, outcomes[i].done);
    }

    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    LogFields fields;
    AddLogField(fields, "totalBytes", std::to_string(volume.voxels.size()));
    AddLogField(fields, "chunks", std::to_string(count));
    AddLogField(fields, "durationMs", static_cast<std::int64_t>(elapsed.count()));
    Logger::Instance().Info("VoxelAssembler", "Volume assembled", std::move(fields));
    return volume;
}

}  // namespace velk
