// The chunk decompressor against zlib's own inflate of the same bytes. Input: one chunk file.
// Whenever zlib inflates the first stream to its end, the decompressor must give the same bytes
// for exactly that size and refuse any other size; whenever zlib fails, so must it.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "FuzzExpect.h"
#include "FuzzScratchDirectory.h"
#include "storage/ChunkDecompressor.h"
#include "storage/VELKError.h"

namespace {

using velk::fuzz::FuzzExpect;

constexpr int kZlibOrGzipHeader = 47;
constexpr std::size_t kMaxInflatedBytes = 16u << 20;

enum class ZlibOutcome { Complete, Failed, TooLarge };

struct Inflated {
    ZlibOutcome outcome = ZlibOutcome::Failed;
    std::vector<std::byte> bytes;  // what zlib produced
    std::size_t consumed = 0;      // input bytes up to the stream's end
};

Inflated ZlibInflate(const std::uint8_t* data, std::size_t size) {
    Inflated result;
    z_stream zs{};
    if (inflateInit2(&zs, kZlibOrGzipHeader) != Z_OK) velk::fuzz::FuzzFail("inflateInit2 failed");
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    std::vector<std::byte> window(64 * 1024);
    int code = Z_OK;
    while (code == Z_OK && result.bytes.size() <= kMaxInflatedBytes) {
        zs.next_out = reinterpret_cast<Bytef*>(window.data());
        zs.avail_out = static_cast<uInt>(window.size());
        code = inflate(&zs, Z_NO_FLUSH);
        const auto produced = static_cast<std::ptrdiff_t>(window.size() - zs.avail_out);
        result.bytes.insert(result.bytes.end(), window.begin(), window.begin() + produced);
    }
    result.consumed = zs.total_in;
    inflateEnd(&zs);
    if (code == Z_STREAM_END) {
        result.outcome = ZlibOutcome::Complete;
    } else if (code == Z_OK) {
        result.outcome = ZlibOutcome::TooLarge;
    }
    return result;
}

// Whether the decompressor fills the destination; false when it refuses.
bool Decompress(const std::filesystem::path& path, std::vector<std::byte>& destination,
                std::uint64_t compressedByteLength) {
    try {
        const auto done =
            velk::ChunkDecompressor::DecompressInto(path, destination, 0, compressedByteLength);
        FuzzExpect(done.outputBytes == destination.size(), "a success fills the destination");
        return true;
    } catch (const velk::VELKError& e) {
        FuzzExpect(e.stage == velk::ChunkFile && e.chunkIndex == 0,
                   "a refusal names the chunk file stage and the chunk");
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = velk::fuzz::FuzzScratchDirectory::WriteFile("chunk-0.bin.gz", data, size);
    const Inflated reference = ZlibInflate(data, size);
    if (reference.outcome == ZlibOutcome::TooLarge) return 0;
    const std::size_t inflated = reference.bytes.size();
    if (reference.outcome == ZlibOutcome::Failed) {
        std::vector<std::byte> any(std::max<std::size_t>(inflated, 1));
        FuzzExpect(!Decompress(path, any, size), "what zlib cannot inflate to its end is refused");
        return 0;
    }

    std::vector<std::byte> longer(inflated + 1);
    FuzzExpect(!Decompress(path, longer, size), "a stream shorter than declared is refused");
    // The reader never asks for an empty chunk: every chunk holds at least one slice.
    if (inflated == 0) return 0;
    std::vector<std::byte> exact(inflated);
    FuzzExpect(Decompress(path, exact, size),
               "what zlib inflates to its end is accepted at its size");
    FuzzExpect(exact == reference.bytes, "the bytes are the ones zlib inflates");
    if (inflated > 1) {
        std::vector<std::byte> shorter(inflated - 1);
        FuzzExpect(!Decompress(path, shorter, size), "a stream longer than declared is refused");
    }
    // A stream that ends on the file's last byte makes the decompressor read that byte.
    if (reference.consumed == size) {
        std::vector<std::byte> again(inflated);
        FuzzExpect(!Decompress(path, again, size - 1),
                   "a file longer than its declared length is refused");
    }
    return 0;
}
