#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace velk {

// What one inflated chunk took, for its log line.
struct ChunkDecompression {
    std::uint64_t compressedBytes = 0;  // bytes read from the file
    std::uint64_t outputBytes = 0;
    std::int64_t durationMs = 0;
};

// Inflates one chunk file (zlib or gzip wrapper, first stream only). The file is streamed in
// blocks and never read beyond its declared length + 1, so a file that grew after the
// integrity check cannot make a load read without bound. Failures throw VELKError.
class ChunkDecompressor {
public:
    static std::vector<std::byte> Decompress(const std::filesystem::path& path,
                                             std::uint64_t expectedSize, std::int32_t chunkIndex,
                                             std::uint64_t compressedByteLength);

    // Told how many bytes of the destination are inflated so far, each time more are.
    using InflatedObserver = std::function<void(std::uint64_t inflatedBytes)>;

    // Inflates into destination, whose size is the expected size. Logs nothing, so callers
    // running chunks in parallel can log them in manifest order with LogDecompressed.
    static ChunkDecompression DecompressInto(const std::filesystem::path& path,
                                             std::span<std::byte> destination,
                                             std::int32_t chunkIndex,
                                             std::uint64_t compressedByteLength,
                                             const InflatedObserver& onInflated = {});

    static void LogDecompressed(std::int32_t chunkIndex, const ChunkDecompression& done);
};

}  // namespace velk
