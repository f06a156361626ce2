/*
 * Inflates one compressed chunk file into a buffer of exactly the expected size. Blocks of the
 * file are fed to zlib while the destination is handed over in windows, and an observer can follow
 * the growing total. The compressed length given by the caller limits how much is read, and the
 * destination's size limits how much is written. Failures are thrown as VELKError with the chunk's
 * index, and the destination may then be partly filled.
 */
#include "storage/ChunkDecompressor.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include "core/Logger.h"
#include "storage/LoadError.h"
#include "storage/ReadOnlyFile.h"
#include "storage/VELKError.h"

namespace velk {

namespace {

constexpr std::size_t kInputBlockBytes = 256 * 1024;
// Inflated a window at a time, so that whoever is told of each window finds it in the
// processor's cache.
constexpr std::uint64_t kOutputWindowBytes = 256 * 1024;
constexpr int kAutoHeaderWindowBits = 47;  // 32 KiB window, zlib or gzip header

[[noreturn]] void Throw(std::uint32_t code, std::string message, std::int32_t chunkIndex) {
    throw VELKError(VolumeCacheStage::ChunkFile, code, std::move(message), chunkIndex);
}

// Releases zlib's state on each way out, including the exceptions thrown while inflating. `open`
// is set only after a successful init, so inflateEnd does not run on a stream that was never set
// up.
struct InflateStream {
    z_stream zs{};
    bool open = false;
    ~InflateStream() {
        if (open) inflateEnd(&zs);
    }
};

}  // namespace

ChunkDecompression ChunkDecompressor::DecompressInto(const std::filesystem::path& path,
                                                     std::span<std::byte> destination,
                                                     std::int32_t chunkIndex,
                                                     std::uint64_t compressedByteLength,
                                                     const InflatedObserver& onInflated) {
    const auto started = std::chrono::steady_clock::now();
    // Plain reads, so nothing reads ahead of what the bound allows.
    std::optional<ReadOnlyFile> file = ReadOnlyFile::Open(path);
    if (!file) {
        Throw(LoadErrorCode::ChunkMissing, "Cannot open chunk file: " + path.string(), chunkIndex);
    }
    // One byte more than expected is allowed, so that a file that has grown is noticed and not
    // silently cut off. The maximum value is left alone because adding 1 would wrap to 0.
    const std::uint64_t readLimit =
        compressedByteLength == std::numeric_limits<std::uint64_t>::max()
            ? compressedByteLength
            : compressedByteLength + 1;
    std::vector<unsigned char> block(kInputBlockBytes);
    std::uint64_t readTotal = 0;
    bool endOfFile = false;
    const auto readBlock = [&]() -> std::size_t {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), readLimit - readTotal));
        const std::optional<std::size_t> read = file->Read(block.data(), want);
        if (!read) {
            Throw(LoadErrorCode::ChunkCorrupt, "Cannot read chunk file: " + path.string(),
                  chunkIndex);
        }
        const std::size_t got = *read;
        readTotal += got;
        if (readTotal > compressedByteLength) {
            Throw(LoadErrorCode::SizeMismatch,
                  "Chunk file grew after integrity validation: " + path.string(), chunkIndex);
        }
        // A short read means the end of the file. For an expected length of 300000, the first read
        // takes 262144 bytes; the second asks for 37857 and gets 37856, which ends the input
        // without another read.
        endOfFile = got < want || readTotal == readLimit;
        return got;
    };

    std::size_t got = readBlock();
    if (got == 0) {
        Throw(LoadErrorCode::ChunkCorrupt, "Chunk file is empty: " + path.string(), chunkIndex);
    }
    InflateStream stream;
    const int init = inflateInit2(&stream.zs, kAutoHeaderWindowBits);
    if (init != Z_OK) {
        Throw(LoadErrorCode::ChunkCorrupt, "inflateInit2 failed with code " + std::to_string(init),
              chunkIndex);
    }
    stream.open = true;
    z_stream& zs = stream.zs;
    zs.next_in = block.data();
    zs.avail_in = static_cast<uInt>(got);
    auto* out = reinterpret_cast<Bytef*>(destination.data());
    std::uint64_t outLeft = destination.size();
    int result = Z_OK;
    for (;;) {
        // A new window is opened only once the previous one is full. A destination of 600 KiB is
        // handed out as 256, 256 and 88 KiB.
        if (zs.avail_out == 0 && outLeft > 0) {
            const auto take = static_cast<uInt>(std::min(outLeft, kOutputWindowBytes));
            zs.next_out = out;
            zs.avail_out = take;
            out += take;
            outLeft -= take;
        }
        if (zs.avail_in == 0 && !endOfFile) {
            got = readBlock();
            zs.next_in = block.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        // Z_FINISH tells zlib that no more input or output space will follow, so it is used only
        // when the file is read out and the last window has been handed over.
        const bool lastOutput = outLeft == 0;
        result = inflate(&zs, endOfFile && lastOutput ? Z_FINISH : Z_NO_FLUSH);
        // The observer gets the total since the start, not the size of the last step, and the same
        // total can come twice when a step consumed input without producing output.
        if (onInflated && (result == Z_OK || result == Z_STREAM_END)) onInflated(zs.total_out);
        if (result == Z_STREAM_END) break;
        if (result == Z_OK) continue;
        // No progress: more input or another output window may still help; otherwise give up.
        const bool moreInput = zs.avail_in == 0 && !endOfFile;
        const bool moreOutput = zs.avail_out == 0 && outLeft > 0;
        // Z_BUF_ERROR is not fatal in zlib: the call merely could not progress. The loop goes on
        // only if its next round can supply input or space, which keeps it from spinning forever.
        if (result == Z_BUF_ERROR && (moreInput || moreOutput)) continue;
        break;
    }
    const std::uint64_t produced = zs.total_out;
    // A stream too long for the destination also ends here, as it runs out of space before its end
    // is reached.
    if (result != Z_STREAM_END) {
        std::string message = "zlib inflate failed (code " + std::to_string(result) + ")";
        if (zs.msg != nullptr) message += std::string(": ") + zs.msg;
        Throw(LoadErrorCode::ChunkCorrupt, std::move(message), chunkIndex);
    }
    // Only a stream that ended early gets this far with a different size, since zlib cannot write
    // past the windows it was given.
    if (produced != destination.size()) {
        Throw(LoadErrorCode::SizeMismatch,
              "Decompressed size mismatch for chunk " + std::to_string(chunkIndex) + ": expected " +
                  std::to_string(destination.size()) + ", got " + std::to_string(produced),
              chunkIndex);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    return {readTotal, produced, static_cast<std::int64_t>(elapsed.count())};
}

std::vector<std::byte> ChunkDecompressor::Decompress(const std::filesystem::path& path,
                                                     std::uint64_t expectedSize,
                                                     std::int32_t chunkIndex,
                                                     std::uint64_t compressedByteLength) {
    // The whole output is allocated up front from `expectedSize`. If inflating throws, the buffer
    // is released and nothing is logged here.
    std::vector<std::byte> output(expectedSize);
    const ChunkDecompression done = DecompressInto(path, output, chunkIndex, compressedByteLength);
    LogDecompressed(chunkIndex, done);
    return output;
}

// DecompressInto does not log its result, so code that calls it directly can pass the returned
// figures here.
void ChunkDecompressor::LogDecompressed(std::int32_t chunkIndex, const ChunkDecompression& done) {
    LogFields fields;
    AddLogField(fields, "chunkIndex", chunkIndex);
    AddLogField(fields, "compressedBytes", std::to_string(done.compressedBytes));
    AddLogField(fields, "outputBytes", std::to_string(done.outputBytes));
    AddLogField(fields, "durationMs", done.durationMs);
    Logger::Instance().Info("ChunkDecompressor", "Chunk decompressed", std::move(fields));
}

}  // namespace velk
