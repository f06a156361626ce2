/*
 * Writes a synthetic volume as compressed chunk files plus a manifest.json that describes them,
 * with an optional fault built in. WriteVolumeCache cuts the slices into runs, and ChunkFile turns
 * each run into stored bytes by way of RawChunk, SliceBytes and Compress. Voxels are computed from
 * their coordinates on demand, so no volume is held in memory. Faults enter at different stages:
 * before compression, in the compressed bytes, or in the manifest. The manifest is written last,
 * once the chunk files are in place.
 */
#include "tools/phantom/VolumeCacheWriter.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace velk::phantom {

namespace {

// Depends only on the coordinates, so the noise is the same in each run and in whatever order
// voxels are asked for. Unsigned arithmetic makes the overflow wrap in a defined way.
std::uint32_t Hash(int x, int y, int z) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Sha256Hex(const std::vector<std::byte>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA5 becomes "a5", and the 32 bytes of a SHA-256 digest become 64
        // characters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

// Both start and end are included.
std::vector<std::byte> RawChunk(const VolumeCacheSpec& spec, int start, int end) {
    std::vector<std::byte> raw;
    for (int z = start; z <= end; ++z) {
        const std::vector<std::byte> slice = SliceBytes(spec, z);
        raw.insert(raw.end(), slice.begin(), slice.end());
    }
    return raw;
}

// Returns the bytes to store for one chunk, the fault applied.
std::vector<std::byte> ChunkFile(const VolumeCacheSpec& spec, int start, int end, bool faulty) {
    std::vector<std::byte> raw = RawChunk(spec, start, end);
    if (faulty && spec.fault == CacheFault::EmptyChunkFile) return {};
    // This fault and the next change the data before compression, so the file is still a
    // well-formed stream. Only its inflated size disagrees with the manifest: a chunk of four
    // slices inflates to five, or to two.
    if (faulty && spec.fault == CacheFault::DecompressesLonger) {
        const std::vector<std::byte> extra = SliceBytes(spec, start);
        raw.insert(raw.end(), extra.begin(), extra.end());
    }
    if (faulty && spec.fault == CacheFault::DecompressesShorter) raw.resize(raw.size() / 2);
    std::vector<std::byte> file = Compress(raw, spec.wrapper, spec.compressionLevel);
    if (!faulty) return file;
    // The faults here damage the finished stream. Those that concern the manifest or the presence
    // of files fall to default and are handled in WriteVolumeCache.
    switch (spec.fault) {
        case CacheFault::TruncatedChunk:
            file.resize(file.size() / 2);
            break;
        case CacheFault::CorruptHeader:
            // Overwrites the two bytes that identify a gzip or zlib stream; even empty input
            // compresses to more than two bytes.
            file[0] = std::byte{0x00};
            file[1] = std::byte{0x00};
            break;
        case CacheFault::CorruptDeflate:
            // Changes up to eight bytes starting a third of the way in, past the header in a file
            // of usual size: in a 90-byte file, bytes 30 to 37.
            for (std::size_t i = file.size() / 3; i < file.size() / 3 + 8 && i < file.size(); ++i) {
                file[i] ^= std::byte{0xA5};
            }
            break;
        case CacheFault::TrailingBytes:
            // The stream before these bytes stays complete, so inflating can succeed with input
            // left over.
            for (int i = 0; i < 16; ++i) file.push_back(std::byte{0x5A});
            break;
        default:
            break;
    }
    return file;
}

}  // namespace

std::int16_t Int16Voxel(const VolumeCacheSpec& spec, int x, int y, int z) {
    // A source set by the caller replaces the formula entirely, noise included.
    if (spec.int16Source) return spec.int16Source(x, y, z);
    // For x = 10, y = 2, z = 1 this gives 30 + 100 + 1000 - 2000 = -870.
    int value = x * 3 + y * 50 + z * 1000 - 2000;
    // Adds 0 to 63.
    if (spec.noise) value += static_cast<int>(Hash(x, y, z) & 0x3F);
    // Going through the unsigned type wraps large values modulo 65536: z = 40 at x = y = 0 gives
    // 38000, stored as -27536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

float Float32Voxel(const VolumeCacheSpec& spec, int x, int y, int z) {
    float value = static_cast<float>(x) + static_cast<float>(y) * 0.25f +
                  static_cast<float>(z) * 100.0f - 0.5f;
    // Adds a multiple of 1/64 below 1.
    if (spec.noise) value += static_cast<float>(Hash(x, y, z) & 0x3F) / 64.0f;
    return value;
}

// Lays out one slice with x running fastest, then y. RawChunk appends these slices in z order, and
// WriteVolumeCache uses their size to work out the declared length.
std::vector<std::byte> SliceBytes(const VolumeCacheSpec& spec, int z) {
    // The voxels are copied below in the machine's own byte order, so a big-endian build would
    // store them swapped.
    static_assert(std::endian::native == std::endian::little, "phantom writes little-endian");
    const bool isFloat = spec.dtype == "float32";
    const std::size_t voxelBytes = isFloat ? 4 : 2;
    const int nx = spec.dimensions[0];
    const int ny = spec.dimensions[1];
    std::vector<std::byte> slice(static_cast<std::size_t>(nx) * ny * voxelBytes);
    std::byte* out = slice.data();
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            if (isFloat) {
                const float v = Float32Voxel(spec, x, y, z);
                std::memcpy(out, &v, 4);
            } else {
                const std::int16_t v = Int16Voxel(spec, x, y, z);
                std::memcpy(out, &v, 2);
            }
            out += voxelBytes;
        }
    }
    return slice;
}

std::vector<std::byte> Compress(const std::vector<std::byte>& raw, ChunkWrapper wrapper,
                                int level) {
    z_stream zs{};
    // 15 selects the largest deflate window; adding 16 asks zlib for a gzip header and trailer
    // instead of its own.
    const int windowBits = wrapper == ChunkWrapper::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // Needs the initialised stream. The bound is large enough for all output, which lets a single
    // deflate call with Z_FINISH do the whole job.
    std::vector<std::byte> out(deflateBound(&zs, raw.size()));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(raw.data()));
    zs.avail_in = static_cast<uInt>(raw.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&zs, Z_FINISH);
    // Trims the buffer to the bytes produced; total_out is read before deflateEnd releases the
    // stream.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // Checked only after deflateEnd, so a failure does not leak zlib's state.
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

void WriteManifestText(const std::filesystem::path& dir, const std::string& text) {
    // Written under a temporary name and then renamed, so a reader does not find a half-written
    // manifest.json. The inner block closes the stream before the rename.
    const std::filesystem::path temporary = dir / "manifest.json.tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, dir / "manifest.json");
}

void WriteManifest(const std::filesystem::path& dir, const nlohmann::json& manifest) {
    WriteManifestText(dir, manifest.dump(2));
}

nlohmann::json WriteVolumeCache(const std::filesystem::path& dir, const VolumeCacheSpec& spec) {
    std::filesystem::create_directories(dir);
    const int depth = spec.dimensions[2];
    // A step of zero would keep the loop below from advancing.
    const int perChunk = spec.slicesPerChunk > 0 ? spec.slicesPerChunk : 1;
    nlohmann::json chunks = nlohmann::json::array();
    std::uint64_t compressedTotal = 0;
    std::uint64_t uncompressedTotal = 0;
    int position = 0;
    for (int start = 0; start < depth; start += perChunk, ++position) {
        // The last chunk may be shorter: 10 slices in fours give 0-3, 4-7 and 8-9.
        const int end = std::min(depth, start + perChunk) - 1;
        // Names the file and the entry, while position alone picks the faulty chunk; the two
        // differ when firstIndex is not 0.
        const int index = spec.firstIndex + position;
        const bool faulty = position == spec.faultChunk;
        const std::vector<std::byte> file = ChunkFile(spec, start, end, faulty);
        // Computed from the slice count, not from the data compressed, so it stays at the proper
        // size when a fault makes the content longer or shorter.
        const std::uint64_t declaredRaw =
            SliceBytes(spec, start).size() * static_cast<std::uint64_t>(end - start + 1);
        const std::string name = "chunk-" + std::to_string(index) + ".bin.gz";
        // With a missing chunk only the write is skipped; the entry still carries the length and
        // digest of the file that would have been there.
        if (!(faulty && spec.fault == CacheFault::MissingChunk)) WriteBytes(dir / name, file);
        nlohmann::json chunk = {{"index", index},
                                {"startSlice", start},
                                {"endSlice", end},
                                {"compressedByteLength", file.size()},
                                {"uncompressedByteLength", declaredRaw},
                                {"compression", "gzip"}};
        if (faulty && spec.fault == CacheFault::SizeMismatch) {
            // One byte less than the file really has.
            chunk["compressedByteLength"] = file.size() - 1;
        }
        // Taken over the stored bytes after any damage, so a damaged chunk still matches its
        // digest unless the mode is Wrong.
        std::string digest = Sha256Hex(file);
        switch (spec.digests) {
            case DigestMode::Absent:
                break;
            case DigestMode::Lowercase:
                chunk["sha256"] = digest;
                break;
            case DigestMode::Uppercase:
                for (char& ch : digest) ch = static_cast<char>(std::toupper(ch));
                chunk["sha256"] = digest;
                break;
            case DigestMode::Wrong:
                // Picks a digit that surely differs from the true one and keeps the text valid
                // hex.
                digest[0] = digest[0] == '0' ? '1' : '0';
                chunk["sha256"] = digest;
                break;
        }
        // Read back from the entry so that the total agrees with the declared lengths, including
        // one altered by SizeMismatch.
        compressedTotal += chunk["compressedByteLength"].get<std::uint64_t>();
        uncompressedTotal += declaredRaw;
        chunks.push_back(std::move(chunk));
    }
    // Only the order of the entries changes; files, indices and slice ranges stay as they are.
    if (spec.reverseChunkOrder) std::reverse(chunks.begin(), chunks.end());
    // After the loop, position equals the number of chunks, so this file takes the next free
    // index: chunk-3 after three chunks numbered from 0. It gets no manifest entry.
    if (spec.fault == CacheFault::ExtraChunkFile) {
        WriteBytes(dir / ("chunk-" + std::to_string(spec.firstIndex + position) + ".bin.gz"),
                   Compress(SliceBytes(spec, 0), spec.wrapper, spec.compressionLevel));
    }
    nlohmann::json manifest = {
        {"version", spec.fault == CacheFault::UnsupportedVersion ? "volume-cache-manifest.v2"
                                                                 : "volume-cache-manifest.v1"},
        {"studyInstanceUID", spec.fault == CacheFault::WrongStudy ? spec.studyInstanceUID + ".999"
                                                                  : spec.studyInstanceUID},
        {"dtype", spec.dtype},
        {"dimensions", spec.dimensions},
        {"spacing", spec.spacing},
        {"origin", spec.origin},
        {"direction", spec.direction},
        {"chunks", chunks}};
    if (spec.writeTotals) {
        manifest["totalCompressedByteLength"] = compressedTotal;
        manifest["totalUncompressedByteLength"] = uncompressedTotal;
    }
    WriteManifest(dir, manifest);
    return manifest;
}

}  // namespace velk::phantom
