// Loads a 512 x 512 x 400 int16 cache of 40 digested chunks with VolumeCacheReader and, in the
// same run, reads, inflates and hashes the same files directly with zlib and OpenSSL.
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/VolumeCacheReader.h"
#include "tools/phantom/VolumeCacheWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Resolves the link to the running binary, so the resources are found whatever the working
// directory is.
std::filesystem::path ExecutableDir() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

// The reference: one thread, each file read whole, hashed and inflated into its place.
void ReferenceLoad(const std::filesystem::path& dir, const nlohmann::json& manifest,
                   std::size_t volumeBytes, std::size_t sliceBytes) {
    // Allocated and zero-filled on each call, so this cost is part of the reference time.
    std::vector<unsigned char> volume(volumeBytes);
    std::vector<unsigned char> file;
    for (const auto& chunk : manifest["chunks"]) {
        // The file name follows the chunk's own index, not its position in the manifest.
        const auto path = dir / ("chunk-" + std::to_string(chunk["index"].get<int>()) + ".bin.gz");
        std::ifstream in(path, std::ios::binary);
        // The buffer is shared by all chunks and keeps its capacity when it shrinks, so it is
        // reallocated only for a file larger than those before.
        file.resize(chunk["compressedByteLength"].get<std::size_t>());
        in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // Done for its cost alone: the digest is not compared with anything.
        EVP_Digest(file.data(), file.size(), digest, &length, EVP_sha256(), nullptr);
        z_stream zs{};
        // 47 is 15 + 32 in zlib's terms: the largest window, with the gzip or zlib header detected
        // automatically.
        inflateInit2(&zs, 47);
        zs.next_in = file.data();
        zs.avail_in = static_cast<uInt>(file.size());
        // Chunks go to their place by first slice, so their order in the manifest doesn't matter.
        // One that starts at slice 30 is written at byte 30 * 524,288 = 15,728,640.
        zs.next_out = volume.data() + chunk["startSlice"].get<std::size_t>() * sliceBytes;
        // Limits the output to this chunk's own size, so longer data ends in an error instead of
        // running on into the next chunk's slices.
        zs.avail_out = static_cast<uInt>(chunk["uncompressedByteLength"].get<std::size_t>());
        const int result = inflate(&zs, Z_FINISH);
        // Frees zlib's state before the result is tested, so the throw below doesn't leak it.
        inflateEnd(&zs);
        if (result != Z_STREAM_END) throw std::runtime_error("reference inflate failed");
    }
}

double OursMs(const velk::VolumeCacheReader& reader, const std::filesystem::path& dir,
              const std::string& uid) {
    const auto start = Clock::now();
    const velk::CacheLoadResult result = reader.Load(dir, uid);
    // The time is taken before the result is examined, and before the loaded volume is destroyed
    // on return.
    const double ms = Ms(Clock::now() - start);
    if (result.index() != 0) {
        throw std::runtime_error("load failed: " + std::get<velk::LoadError>(result).message);
    }
    return ms;
}

// The key carries its colon, as in "VmHWM:". The kernel gives the value in KiB; -1 means that no
// line matched.
long StatusKib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    }
    return -1;
}

// Peak resident memory of one load, in a child whose peak is reset just before the load.
double LoadPeakRssMib(const velk::VolumeCacheReader& reader, const std::filesystem::path& dir,
                      const std::string& uid) {
    // Brings the child's peak back to the parent as one raw long.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const bool ok = reader.Load(dir, uid).index() == 0;
        const long peakKib = ok ? StatusKib("VmHWM:") : -1;
        // The child leaves through _exit on both paths. Returning or throwing would unwind its
        // copy of main's stack, where RemovedOnExit would delete the folder the parent still uses.
        if (write(pipeFds[1], &peakKib, sizeof peakKib) != sizeof peakKib) _exit(1);
        _exit(0);
    }
    // The parent's copy of the write end has to be closed, or the read below would wait forever
    // for a child that died without writing.
    close(pipeFds[1]);
    long peakKib = -1;
    // A child that died early gives end of file, not eight bytes; that is folded into the same -1
    // the child sends for a failed load.
    if (read(pipeFds[0], &peakKib, sizeof peakKib) != sizeof peakKib) peakKib = -1;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (peakKib < 0) throw std::runtime_error("child load failed");
    return static_cast<double>(peakKib) / 1024.0;
}

// Removes the folder when it goes out of scope, also while an exception passes. The error_code
// overload keeps the destructor from throwing, which would end the program during unwinding.
struct RemovedOnExit {
    std::filesystem::path dir;
    ~RemovedOnExit() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

int main() {
    try {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velk-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        const std::filesystem::path dir = pattern;
        // Placed before the first write to the folder, so a failure anywhere below still removes
        // it.
        const RemovedOnExit cleanup{dir};

        velk::phantom::VolumeCacheSpec spec;
        spec.dimensions = {512, 512, 400};
        // 400 slices at 10 per chunk make 40 chunks of 5,242,880 bytes each once inflated.
        spec.slicesPerChunk = 10;
        spec.noise = true;
        spec.compressionLevel = 3;
        const nlohmann::json manifest = velk::phantom::WriteVolumeCache(dir, spec);
        // Two bytes per int16 voxel: 524,288 per slice, and 209,715,200 (200 MiB) for the volume.
        const std::size_t sliceBytes = 512u * 512u * 2u;
        const std::size_t volumeBytes = sliceBytes * 400u;
        std::size_t largestChunk = 0;
        for (const auto& chunk : manifest["chunks"]) {
            largestChunk =
                std::max(largestChunk, chunk["uncompressedByteLength"].get<std::size_t>());
        }

        // Built once, outside the clock, and used for the timed loads and the memory run alike.
        const velk::VolumeCacheReader reader(
            ExecutableDir() / "resources/contracts/volume-cache-manifest.v1.0.json",
            {2147483648ull, velk::Sha256Policy::VerifyWhenPresent});
        ReferenceLoad(dir, manifest, volumeBytes, sliceBytes);  // warm the page cache
        std::vector<double> ours, reference;
        // The two loads alternate, so a change in machine load falls on both. Five runs make index
        // 2 the median after sorting.
        for (int run = 0; run < 5; ++run) {
            const auto start = Clock::now();
            ReferenceLoad(dir, manifest, volumeBytes, sliceBytes);
            reference.push_back(Ms(Clock::now() - start));
            ours.push_back(OursMs(reader, dir, spec.studyInstanceUID));
        }
        std::sort(ours.begin(), ours.end());
        std::sort(reference.begin(), reference.end());
        const double oursMs = ours[ours.size() / 2];
        const double referenceMs = reference[reference.size() / 2];
        // Measured in a separate load, so the fork and the reset of the peak don't disturb the
        // timed runs.
        const double peakMib = LoadPeakRssMib(reader, dir, spec.studyInstanceUID);
        // Allows the volume, two inflated chunks and 32 MiB besides: 200 + 2 * 5 + 32 = 242 MiB.
        const double goalMib =
            static_cast<double>(volumeBytes + 2 * largestChunk) / (1024.0 * 1024.0) + 32.0;

        std::printf(
            "RESULT volume_cache_load ours=%.1fms reference=%.1fms ratio=%.3f goal=<=1.15\n",
            oursMs, referenceMs, oursMs / referenceMs);
        std::printf("RESULT volume_cache_load_memory peak_rss_mib=%.1f goal=<=%.1f\n", peakMib,
                    goalMib);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velk-bench-volume-cache: " << e.what() << "\n";
        return 1;
    }
}
