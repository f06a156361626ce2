// velk-phantom: writes synthetic fixtures. "volume-cache" writes one study's volume cache.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "tools/phantom/VolumeCacheWriter.h"

namespace {

using velk::phantom::CacheFault;
using velk::phantom::DigestMode;

constexpr const char* kUsage =
    "usage: velk-phantom volume-cache --out DIR [--uid UID] [--dtype int16|float32]\n"
    "         [--dims X Y Z] [--slices-per-chunk N] [--zlib] [--noise] [--level 0-9]\n"
    "         [--digests absent|lower|upper|wrong] [--fault NAME] [--fault-chunk N]\n";

const std::map<std::string_view, CacheFault> kFaults = {
    {"none", CacheFault::None},
    {"missing-chunk", CacheFault::MissingChunk},
    {"extra-chunk-file", CacheFault::ExtraChunkFile},
    {"truncated-chunk", CacheFault::TruncatedChunk},
    {"corrupt-header", CacheFault::CorruptHeader},
    {"corrupt-deflate", CacheFault::CorruptDeflate},
    {"decompresses-longer", CacheFault::DecompressesLonger},
    {"decompresses-shorter", CacheFault::DecompressesShorter},
    {"trailing-bytes", CacheFault::TrailingBytes},
    {"empty-chunk-file", CacheFault::EmptyChunkFile},
    {"size-mismatch", CacheFault::SizeMismatch},
    {"wrong-study", CacheFault::WrongStudy},
    {"unsupported-version", CacheFault::UnsupportedVersion},
};

const std::map<std::string_view, DigestMode> kDigests = {
    {"absent", DigestMode::Absent},
    {"lower", DigestMode::Lowercase},
    {"upper", DigestMode::Uppercase},
    {"wrong", DigestMode::Wrong},
};

int VolumeCache(int argc, char** argv) {
    velk::phantom::VolumeCacheSpec spec;
    std::string out;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument("missing value after " + std::string(arg));
            return argv[++i];
        };
        if (arg == "--out") {
            out = next();
        } else if (arg == "--uid") {
            spec.studyInstanceUID = next();
        } else if (arg == "--dtype") {
            spec.dtype = next();
        } else if (arg == "--dims") {
            for (int& d : spec.dimensions) d = std::stoi(next());
        } else if (arg == "--slices-per-chunk") {
            spec.slicesPerChunk = std::stoi(next());
        } else if (arg == "--zlib") {
            spec.wrapper = velk::phantom::ChunkWrapper::Zlib;
        } else if (arg == "--noise") {
            spec.noise = true;
        } else if (arg == "--level") {
            spec.compressionLevel = std::stoi(next());
        } else if (arg == "--digests") {
            spec.digests = kDigests.at(next());
        } else if (arg == "--fault") {
            spec.fault = kFaults.at(next());
        } else if (arg == "--fault-chunk") {
            spec.faultChunk = std::stoi(next());
        } else {
            throw std::invalid_argument("unknown option " + std::string(arg));
        }
    }
    if (out.empty()) throw std::invalid_argument("--out is required");
    const nlohmann::json manifest = velk::phantom::WriteVolumeCache(out, spec);
    std::cout << "wrote " << manifest["chunks"].size() << " chunks to " << out << "\n";
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) != "volume-cache") {
        std::cerr << kUsage;
        return 2;
    }
    try {
        return VolumeCache(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "velk-phantom: " << e.what() << "\n" << kUsage;
        return 2;
    }
}
