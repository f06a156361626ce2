/*
 * Accepts a manifest version only if a fixed table lists it, and names a chunk's file by its index
 * field, not its place in the list.
 */
#include "storage/VolumeManifest.h"

namespace velk {

namespace {
constexpr std::string_view kSupportedVersions[] = {"volume-cache-manifest.v1"};
}  // namespace

bool IsSupportedManifestVersion(std::string_view version) {
    for (const std::string_view supported : kSupportedVersions) {
        if (supported == version) return true;
    }
    return false;
}

std::string ChunkFileName(const ChunkEntry& chunk) {
    return "chunk-" + std::to_string(chunk.index) + ".bin.gz";
}

}  // namespace velk
