#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velk::phantom {

enum class ChunkWrapper { Gzip, Zlib };

enum class DigestMode { Absent, Lowercase, Uppercase, Wrong };

// Deliberate damage to one chunk (faultChunk, a position in the chunk list) or to the manifest.
// Unless said otherwise the manifest's lengths and digest describe the damaged file, so the
// damage is met by the decompression rather than by the integrity check.
enum class CacheFault {
    None,
    MissingChunk,         // the file is not written
    ExtraChunkFile,       // a stray chunk file the manifest does not name
    TruncatedChunk,       // the compressed stream is cut in half
    CorruptHeader,        // the wrapper's first byte is overwritten
    CorruptDeflate,       // bytes in the middle of the deflate data are flipped
    DecompressesLonger,   // the stream holds one slice more than declared
    DecompressesShorter,  // the stream holds half of the declared bytes
    TrailingBytes,        // garbage after the end of the stream
    EmptyChunkFile,       // zero bytes, declared as zero bytes
    SizeMismatch,         // compressedByteLength is one less than the file
    WrongStudy,           // the manifest names another study
    UnsupportedVersion,   // "volume-cache-manifest.v2"
};

struct VolumeCacheSpec {
    std::string studyInstanceUID = "1.2.826.0.1.3680043.8.498.1";
    std::string dtype = "int16";  // int16 or float32
    std::array<int, 3> dimensions{5, 4, 6};
    std::array<double, 3> spacing{0.25, 0.25, 0.3};
    std::array<double, 3> origin{-10.0, 20.5, 3.0};
    std::array<double, 9> direction{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int slicesPerChunk = 2;  // the last chunk takes what is left
    int firstIndex = 0;      // chunk indexes count up from here
    bool reverseChunkOrder = false;
    ChunkWrapper wrapper = ChunkWrapper::Gzip;
    DigestMode digests = DigestMode::Lowercase;
    bool writeTotals = true;
    bool noise = false;  // pseudo-random low bits, so the data compresses like a scan
    int compressionLevel = 6;
    CacheFault fault = CacheFault::None;
    int faultChunk = 0;
    // When set, the int16 voxels come from here instead of the pattern (a phantom's anatomy).
    std::function<std::int16_t(int x, int y, int z)> int16Source;
};

// The voxel at (x, y, z) of the pattern every phantom volume holds.
std::int16_t Int16Voxel(const VolumeCacheSpec& spec, int x, int y, int z);
float Float32Voxel(const VolumeCacheSpec& spec, int x, int y, int z);

// The little-endian bytes of one slice.
std::vector<std::byte> SliceBytes(const VolumeCacheSpec& spec, int z);

// Writes manifest.json and the chunk files into dir (created if needed); returns the manifest.
nlohmann::json WriteVolumeCache(const std::filesystem::path& dir, const VolumeCacheSpec& spec);

// Replaces dir/manifest.json (through a temporary file) with the given text or value.
void WriteManifest(const std::filesystem::path& dir, const nlohmann::json& manifest);
void WriteManifestText(const std::filesystem::path& dir, const std::string& text);

// The compressed stream of raw bytes with the given wrapper.
std::vector<std::byte> Compress(const std::vector<std::byte>& raw, ChunkWrapper wrapper, int level);

}  // namespace velk::phantom
