// The volume-cache reader with its manifest parser, integrity check and chunk inflate. Input: the
// requested StudyInstanceUID (empty: any), a line feed, manifest.json, then chunk-0.bin.gz,
// chunk-1.bin.gz, ... each after a separator line. The reader must answer every directory with
// a volume of the manifest's size or a coded error, and never throw.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

#include "FuzzExpect.h"
#include "FuzzInputParts.h"
#include "FuzzScratchDirectory.h"
#include "storage/LoadError.h"
#include "storage/VolumeCacheReader.h"

namespace {

using velk::fuzz::FuzzExpect;
using velk::fuzz::FuzzScratchDirectory;

// The line feeds on both sides belong to the separator, so they end up in neither the file before
// it nor the one after.
constexpr std::string_view kFileSeparator = "\n--velk-fuzz-file--\n";
// Given to the reader as its limit and checked again on the volume it returns.
constexpr std::uint64_t kMaxDecodedBytes = 16u << 20;

void ExpectSound(const velk::VELKVolumeData& volume, std::string_view requestedUid) {
    // Any dtype but int16 counts as 4 bytes here; the next check stops an unknown one before the
    // size is used.
    const std::size_t bytesPerVoxel = volume.dtype == "int16" ? 2 : 4;
    FuzzExpect(volume.dtype == "int16" || volume.dtype == "float32", "a loaded dtype is known");
    std::size_t expected = bytesPerVoxel;
    for (const std::int32_t d : volume.dimensions) {
        // Checked before the cast below, which would turn a negative value into a huge size. For
        // int16 and dimensions 4, 3 and 2 the product is 2 * 4 * 3 * 2 = 48 bytes.
        FuzzExpect(d > 0, "loaded dimensions are positive");
        expected *= static_cast<std::size_t>(d);
    }
    FuzzExpect(volume.voxels.size() == expected, "the voxels fill exactly the dimensions");
    FuzzExpect(expected <= kMaxDecodedBytes, "a loaded volume keeps to the decoded-size limit");
    FuzzExpect(requestedUid.empty() || volume.studyInstanceUID == requestedUid,
               "a loaded volume is the requested study");
}

void ExpectSound(const velk::LoadError& error) {
    // Takes these two as the lowest and highest codes; a code added outside them would fail here.
    FuzzExpect(error.code >= velk::UnsupportedVersion && error.code <= velk::ManifestUnavailable,
               "a load error carries a known code");
    FuzzExpect(!error.message.empty(), "a load error says why");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [requestedUid, files] = velk::fuzz::SplitFirstLine(velk::fuzz::AsText(data, size));
    const auto pieces = velk::fuzz::SplitAt(files, kFileSeparator);
    // Clears the previous input's files: after one with three chunks, an input with a single chunk
    // would otherwise still find chunk-1 and chunk-2.
    FuzzScratchDirectory::Empty("study");
    // SplitAt returns at least one piece, so front() exists even for empty input and the manifest
    // is then an empty file.
    FuzzScratchDirectory::WriteFile("study/manifest.json", pieces.front());
    // Piece 0 is the manifest, so chunk numbers lag by one: pieces[1] becomes chunk-0.bin.gz.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        FuzzScratchDirectory::WriteFile("study/chunk-" + std::to_string(i - 1) + ".bin.gz",
                                        pieces[i]);
    }

    const velk::VolumeCacheReader reader(VELK_MANIFEST_SCHEMA_PATH, {kMaxDecodedBytes, {}});
    try {
        const auto result = reader.Load(FuzzScratchDirectory::Path() / "study", requestedUid);
        // Either alternative is a valid answer to any input; its type picks the ExpectSound
        // overload.
        if (const auto* volume = std::get_if<velk::VELKVolumeData>(&result)) {
            ExpectSound(*volume, requestedUid);
        } else {
            ExpectSound(std::get<velk::LoadError>(result));
        }
    } catch (const std::exception& e) {
        // The joined string lives until the end of this statement, so its c_str() stays valid
        // inside FuzzFail.
        velk::fuzz::FuzzFail((std::string("the reader threw: ") + e.what()).c_str());
    }
    return 0;
}
