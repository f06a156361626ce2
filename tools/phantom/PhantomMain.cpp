// velk-phantom: writes synthetic fixtures: a CBCT study, radiographs, volume caches.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/phantom/CbctStudyWriter.h"
#include "tools/phantom/CbctVolumeCache.h"
#include "tools/phantom/RadiographWriter.h"
#include "tools/phantom/VolumeCacheWriter.h"

namespace {

using velk::phantom::CacheFault;
using velk::phantom::DigestMode;

// Goes to stderr for an unknown command and after each reported error. The option names here are
// plain text, separate from the handlers and maps below, so a new option or map entry has to be
// added in both places.
constexpr const char* kUsage =
    "usage: velk-phantom cbct --out DIR [--dims X Y Z] [--spacing MM] [--syntax SYNTAX]\n"
    "         [--unsigned] [--missing-slice K] [--scout] [--oblique DEGREES] [--two-series]\n"
    "         [--study-uid UID] [--series-uid UID] [--patient-name NAME] [--patient-id ID]\n"
    "         [--with-cache DIR]\n"
    "       velk-phantom panoramic|cephalometric --out DIR [--size ROWS COLUMNS]\n"
    "         [--bits 12-16] [--monochrome1] [--syntax SYNTAX] [--study-uid UID]\n"
    "       velk-phantom volume-cache --out DIR [--uid UID] [--dtype int16|float32]\n"
    "         [--dims X Y Z] [--slices-per-chunk N] [--zlib] [--noise] [--level 0-9]\n"
    "         [--digests absent|lower|upper|wrong] [--fault NAME] [--fault-chunk N] [--cbct]\n"
    "       SYNTAX: explicit-le | jpeg-ls | jpeg2000\n";

// Looked up with at(), which throws for an unknown name; main turns that into an error message and
// status 2.
const std::map<std::string_view, velk::phantom::TransferSyntax> kSyntaxes = {
    {"explicit-le", velk::phantom::TransferSyntax::ExplicitLittleEndian},
    {"jpeg-ls", velk::phantom::TransferSyntax::JpegLsLossless},
    {"jpeg2000", velk::phantom::TransferSyntax::Jpeg2000Lossless},
};

// Walks the options after the command; handler returns false for an option it does not know.
template <typename Handler>
void ParseOptions(int argc, char** argv, Handler handler) {
    // Starts at 2 because argv[0] is the program and argv[1] the command.
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Captures i by reference, so each value a handler takes moves the loop forward too. With
        // "--dims 64 64 32" at index 2, three calls bring i to 5 and the loop goes on at 6.
        const auto next = [&]() -> std::string {
            // Only the end of the list is checked: the next argument is taken as the value even if
            // it begins with dashes.
            if (i + 1 >= argc)
                throw std::invalid_argument("missing value after " + std::string(arg));
            return argv[++i];
        };
        if (!handler(arg, next)) throw std::invalid_argument("unknown option " + std::string(arg));
    }
}

// Gathers the options into spec first and writes only after the whole command line has parsed, so
// a mistyped option leaves no files behind.
int Cbct(int argc, char** argv) {
    velk::phantom::CbctSpec spec;
    std::string out;
    std::string cacheDir;
    ParseOptions(argc, argv, [&](std::string_view arg, const auto& next) {
        if (arg == "--out") {
            out = next();
        } else if (arg == "--dims") {
            // Takes exactly three values, in the order X, Y, Z; a text that does not start with a
            // number makes stoi throw.
            for (int& d : spec.dimensions) d = std::stoi(next());
        } else if (arg == "--spacing") {
            // One number sets the spacing of all axes.
            spec.spacing.fill(std::stod(next()));
        } else if (arg == "--syntax") {
            spec.syntax = kSyntaxes.at(next());
        } else if (arg == "--unsigned") {
            spec.unsignedStorage = true;
        } else if (arg == "--missing-slice") {
            spec.missingSlice = std::stoi(next());
        } else if (arg == "--scout") {
            spec.scout = true;
        } else if (arg == "--oblique") {
            spec.obliqueDegrees = std::stod(next());
        } else if (arg == "--two-series") {
            spec.secondSeries = true;
        } else if (arg == "--study-uid") {
            spec.studyInstanceUID = next();
        } else if (arg == "--series-uid") {
            spec.seriesInstanceUID = next();
        } else if (arg == "--patient-name") {
            spec.patientName = next();
        } else if (arg == "--patient-id") {
            spec.patientId = next();
        } else if (arg == "--with-cache") {
            cacheDir = next();
        } else {
            return false;
        }
        return true;
    });
    // Tested after the loop so that --out may stand anywhere among the options; an empty value
    // counts as absent.
    if (out.empty()) throw std::invalid_argument("--out is required");
    const velk::phantom::WrittenStudy study = velk::phantom::WriteCbctStudy(out, spec);
    for (const auto& series : study.series) {
        std::cout << "wrote " << series.files.size() << " slices to " << series.folder.string()
                  << "\n";
    }
    // Comes after the study because it needs the UID that WriteCbctStudy reports. The cache, the
    // study and the line printed below thus name the same StudyInstanceUID.
    if (!cacheDir.empty()) {
        velk::phantom::WriteCbctVolumeCache(cacheDir, spec, study.studyInstanceUID);
        std::cout << "wrote the volume cache to " << cacheDir << "\n";
    }
    std::cout << "StudyInstanceUID " << study.studyInstanceUID << "\n";
    return EXIT_SUCCESS;
}

// Serves both radiograph commands. Options that are not given keep the values of RadiographSpec,
// where zero sizes and empty UIDs are filled in later by WriteRadiograph.
int Radiograph(int argc, char** argv, velk::phantom::RadiographKind kind) {
    velk::phantom::RadiographSpec spec;
    spec.kind = kind;
    std::string out;
    ParseOptions(argc, argv, [&](std::string_view arg, const auto& next) {
        if (arg == "--out") {
            out = next();
        } else if (arg == "--size") {
            // Rows come first here, unlike --dims, which starts with X. A value of 0 keeps the
            // default of the kind, so "--size 0 800" changes only the columns.
            spec.rows = std::stoi(next());
            spec.columns = std::stoi(next());
        } else if (arg == "--bits") {
            // The range is checked by Resolved when the file is written, not here; a depth outside
            // 12 to 16 ends as an exception in main.
            spec.bitsStored = std::stoi(next());
        } else if (arg == "--monochrome1") {
            spec.monochrome1 = true;
        } else if (arg == "--syntax") {
            spec.syntax = kSyntaxes.at(next());
        } else if (arg == "--study-uid") {
            spec.studyInstanceUID = next();
        } else {
            return false;
        }
        return true;
    });
    if (out.empty()) throw std::invalid_argument("--out is required");
    std::cout << "wrote " << velk::phantom::WriteRadiograph(out, spec).string() << "\n";
    return EXIT_SUCCESS;
}

// The faults extra-chunk-file, wrong-study and unsupported-version concern the cache as a whole
// and ignore --fault-chunk. The others, apart from none, hit just the chunk at that position.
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

// Except for absent, each mode puts a sha256 field in every chunk entry; wrong differs from the
// true digest in its first digit.
const std::map<std::string_view, DigestMode> kDigests = {
    {"absent", DigestMode::Absent},
    {"lower", DigestMode::Lowercase},
    {"upper", DigestMode::Uppercase},
    {"wrong", DigestMode::Wrong},
};

// Fills a VolumeCacheSpec and hands it to WriteVolumeCache, or with --cbct passes part of it to
// WriteCbctVolumeCache instead.
int VolumeCache(int argc, char** argv) {
    velk::phantom::VolumeCacheSpec spec;
    std::string out;
    bool cbct = false;
    ParseOptions(argc, argv, [&](std::string_view arg, const auto& next) {
        if (arg == "--out") {
            out = next();
        } else if (arg == "--uid") {
            spec.studyInstanceUID = next();
        } else if (arg == "--dtype") {
            spec.dtype = next();
        } else if (arg == "--dims") {
            for (int& d : spec.dimensions) d = std::stoi(next());
        } else if (arg == "--slices-per-chunk") {
            // Zero or less is treated as one slice per chunk by WriteVolumeCache.
            spec.slicesPerChunk = std::stoi(next());
        } else if (arg == "--zlib") {
            spec.wrapper = velk::phantom::ChunkWrapper::Zlib;
        } else if (arg == "--noise") {
            spec.noise = true;
        } else if (arg == "--level") {
            // Passed through to zlib; a level that deflateInit2 refuses surfaces as an exception
            // from Compress.
            spec.compressionLevel = std::stoi(next());
        } else if (arg == "--digests") {
            spec.digests = kDigests.at(next());
        } else if (arg == "--fault") {
            spec.fault = kFaults.at(next());
        } else if (arg == "--fault-chunk") {
            // A position counted from 0 along the slices, not the index in the file name. With 3
            // chunks, a value of 3 or more damages none of them.
            spec.faultChunk = std::stoi(next());
        } else if (arg == "--cbct") {
            cbct = true;
        } else {
            return false;
        }
        return true;
    });
    if (out.empty()) throw std::invalid_argument("--out is required");
    // Only the dimensions and the study UID carry over to this kind of cache; options such as
    // --dtype, --digests and --fault have no effect on it. Without --dims, the dimensions are the
    // defaults of VolumeCacheSpec, not those of CbctSpec.
    if (cbct) {
        velk::phantom::CbctSpec volume;
        volume.dimensions = spec.dimensions;
        const nlohmann::json manifest =
            velk::phantom::WriteCbctVolumeCache(out, volume, spec.studyInstanceUID);
        std::cout << "wrote " << manifest["chunks"].size() << " chunks to " << out << "\n";
        return EXIT_SUCCESS;
    }
    const nlohmann::json manifest = velk::phantom::WriteVolumeCache(out, spec);
    // Counts manifest entries, not files on disk: a chunk left out by missing-chunk is still
    // counted, and the file added by extra-chunk-file is not.
    std::cout << "wrote " << manifest["chunks"].size() << " chunks to " << out << "\n";
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments the command is empty, matches none of the names below and ends in the
    // usage text with status 2.
    const std::string_view command = argc < 2 ? "" : argv[1];
    try {
        if (command == "cbct") return Cbct(argc, argv);
        if (command == "panoramic")
            return Radiograph(argc, argv, velk::phantom::RadiographKind::Panoramic);
        if (command == "cephalometric")
            return Radiograph(argc, argv, velk::phantom::RadiographKind::Cephalometric);
        if (command == "volume-cache") return VolumeCache(argc, argv);
        std::cerr << kUsage;
        return 2;
    } catch (const std::exception& e) {
        // Option errors, failed lookups, bad numbers and write failures all arrive here as
        // exceptions, so they share one message format and the same exit status as an unknown
        // command.
        std::cerr << "velk-phantom: " << e.what() << "\n" << kUsage;
        return 2;
    }
}
